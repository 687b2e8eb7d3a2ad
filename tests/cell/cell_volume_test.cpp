#include "cell/cell_volume.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace refcif {
namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Expected bits come from derive_cell_volumes.py beside this file (mpmath cosines, every store
// rounded to single with struct); run it with six numbers to derive a new row. It also shows which
// rows a slip in the order of the steps would change: for 5,6,7 at 60 and 10,10,10 at 120 a
// plain double evaluation gives other bits (0x43147E06 and 0x401EDA6C), the orthorhombic row
// changes when the lengths are multiplied c*b*a, and the large and flat triclinic rows change
// when the cosine terms are taken in another order.
struct VolumeCase {
  UnitCell cell;
  std::uint32_t expected_bits;
  const char* note;
};

TEST(CellVolume, MatchesIndependentlyDerivedBits) {
  const VolumeCase cases[] = {
      {{10, 10, 10, 90, 90, 90}, 0x447A0000, "cube: 1000.0 exactly"},
      {{3, 4, 5, 90, 90, 90}, 0x42700000, "60.0"},
      {{-2, 3, 4, 90, 90, 90}, 0xC1C00000, "one negative length: -24.0"},
      {{-1, -2, 3, 90, 90, 90}, 0x40C00000, "two negative lengths: 6.0"},
      {{5, 6, 7, 60, 60, 60}, 0x43147E05, "148.4922638"},
      {{10, 10, 10, 120, 120, 120}, 0x401E30EA, "flat, but the factor leaves 2.4717355"},
      {{5.6402f, 5.6402f, 5.6402f, 90, 90, 90}, 0x43336CDD, "rock salt: 179.42525"},
      {{7.5f, 8.25f, 9.125f, 81.5f, 95.25f, 103.75f}, 0x44075E1B, "triclinic: 541.4704"},
      {{0, 5, 6, 70, 80, 100}, 0x00000000, "zero length: +0"},
      {{1, 2, 3, 0, 0, 0}, 0x00000000, "R exactly 0: +0"},
      {{109.0664f, 36.628f, 141.9548f, 90, 90, 90}, 0x490A734F, "large, Q rounds: 567092.94"},
      {{1, 1, 1, 20, 50, 70}, 0x00000000, "flat, R exactly 0 (below 0 gamma first)"},
      {{297.7644f, 282.6834f, 318.8201f, 33.777f, 69.271f, 73.048f}, 0x4B54EB0B, "13953803"},
      {{277.3460f, 130.6681f, 195.2289f, 6.674f, 53.716f, 60.389f}, 0x463CED48, "flat: 12091.32"},
      {{385.6733f, 377.9520f, 224.8540f, 73.72f, 74.164f, 147.883f}, 0x4804D85F, "flat: 136033.5"},
      {{12.5f, 13.75f, 14.125f, 100, 120, 139.99f}, 0x42081894, "angles nearly 360: 34.02"},
  };
  for (const VolumeCase& c : cases) {
    const std::optional<float> volume = cell_volume(c.cell);
    if (!volume) {
      ADD_FAILURE() << c.note << ": no volume";
      continue;
    }
    EXPECT_EQ(bits(*volume), c.expected_bits) << c.note << ": got " << *volume;
  }
}

TEST(CellVolume, ImpossibleCellHasNoVolume) {
  EXPECT_FALSE(cell_volume({1, 1, 1, 10, 10, 90}).has_value());  // R about -0.94
  EXPECT_FALSE(cell_volume({1, 1, 1, 30, 60, 90}).has_value());  // flat, R about -1.07e-6
}

TEST(CellVolume, OverflowIsReturnedNotTrapped) {
  const std::optional<float> infinite = cell_volume({1e20f, 1e20f, 1e20f, 90, 90, 90});
  ASSERT_TRUE(infinite.has_value());
  EXPECT_TRUE(std::isinf(*infinite) && *infinite > 0);

  const std::optional<float> negative = cell_volume({-1e20f, 1e20f, 1e20f, 90, 90, 90});
  ASSERT_TRUE(negative.has_value());
  EXPECT_TRUE(std::isinf(*negative) && *negative < 0);

  // Infinite Q times a zero root.
  const std::optional<float> invalid = cell_volume({1e20f, 1e20f, 1e20f, 0, 0, 0});
  ASSERT_TRUE(invalid.has_value());
  EXPECT_TRUE(std::isnan(*invalid));
}

TEST(AngleCosine, OnlyExactlyNinetyIsZero) {
  EXPECT_EQ(bits(DEG_TO_RAD), 0x3C8EFA2Eu);
  EXPECT_EQ(bits(angle_cosine(90.0f)), 0x00000000u);
  // The factor's shortfall below pi/180 shifts both neighbours of 90 towards positive cosines.
  EXPECT_EQ(bits(angle_cosine(89.9999f)), 0x3643BC51u);  // about 2.92e-6
  EXPECT_EQ(bits(angle_cosine(90.0001f)), 0xB51268E8u);  // about -5.45e-7
  EXPECT_EQ(bits(angle_cosine(60.0f)), 0x3F00000Bu);     // not 0.5
  EXPECT_EQ(bits(angle_cosine(120.0f)), 0xBEFFFFD2u);
}

}  // namespace
}  // namespace refcif
