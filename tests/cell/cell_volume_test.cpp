#include "cell/cell_volume.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace refcif {
namespace {

std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// Expected bits were derived outside this code base with a short Python script: each cosine
// taken with mpmath at 60 digits from the exact double product angle * DEG_TO_RAD, rounded to
// double and then to single with struct.pack('<f'); S, P and Q rounded to single with struct after
// every step; R, the root and the last product in Python floats (double). For 5,6,7 at 60 and
// 10,10,10 at 120 a plain double evaluation of the formula gives other bits (0x43147E06 and
// 0x401EDA6C), so these rows check the rounding points.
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
  };
  for (const VolumeCase& c : cases) {
    const std::optional<float> volume = cell_volume(c.cell);
    ASSERT_TRUE(volume.has_value()) << c.note;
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
