#include "cell/cell_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace refcif {
namespace {

TEST(CellChecks, LengthsAndAngles) {
  struct Case {
    float value;
    bool length;
    bool angle;
  };
  const float tiny = std::numeric_limits<float>::denorm_min();
  const Case cases[] = {
      {5.6402f, true, true},    {0.0f, false, false},  {-0.0f, false, false},
      {tiny, true, true},       {-1.0f, false, false}, {90.0f, true, true},
      {179.99998f, true, true}, {180.0f, true, false}, {200.0f, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(length_is_possible(c.value), c.length) << c.value;
    EXPECT_EQ(angle_is_possible(c.value), c.angle) << c.value;
  }
}

// Three angles in radians, of cubic, hexagonal and triclinic cells; the angles of real cells in
// degrees, the smallest and the flattest among them; one or two small angles only.
TEST(CellChecks, AnglesInRadians) {
  struct Case {
    float alpha, beta, gamma;
    bool radians;
  };
  const Case cases[] = {
      {1.5708f, 1.5708f, 1.5708f, true},
      {1.5708f, 1.5708f, 2.0944f, true},
      {1.2f, 1.7f, 3.1416f, true},
      {90, 90, 90, false},
      {90, 90, 120, false},
      {57.23f, 57.23f, 57.23f, false},
      {24.2f, 24.2f, 24.2f, false},
      {3.2f, 3.2f, 3.2f, false},
      {1.5708f, 1.5708f, 90, false},
      {0, 1.5708f, 1.5708f, false},
      {-1.5708f, 1.5708f, 1.5708f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(angles_look_like_radians(c.alpha, c.beta, c.gamma), c.radians) << c.alpha;
}

// The volume line shows F12.2 of the volume: 0.00 up to the float below 0.005 and from the one
// above -0.005; 0.005f itself (0.004999999888...) is below 0.005 and shows 0.00 as well.
TEST(CellChecks, VolumeShownAsZero) {
  struct Case {
    float volume;
    bool zero;
  };
  const Case cases[] = {
      {0.0f, true},
      {-0.0f, true},
      {0.005f, true},
      {-0.005f, true},
      {std::nextafter(0.005f, 1.0f), false},
      {std::nextafter(-0.005f, -1.0f), false},
      {179.43f, false},
      {std::numeric_limits<float>::quiet_NaN(), false},
      {std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(volume_shows_zero(c.volume), c.zero) << c.volume;
}

}  // namespace
}  // namespace refcif
