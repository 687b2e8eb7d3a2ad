// The volume of a unit cell from its six parameters, with fixed single-precision rounding points.
#pragma once

#include <optional>

#include "common/unit_cell.hpp"

namespace refcif {

// The single-precision number nearest to 0.01745328 (bits 0x3C8EFA2E), a little below pi/180.
inline constexpr float DEG_TO_RAD = 0.01745328f;

// The cosine of an angle in degrees, stored in single precision: exactly 0 for 90, otherwise
// cos(angle * DEG_TO_RAD) with the product and the cosine taken in double.
float angle_cosine(float angle_degrees);

// a*b*c*sqrt(1 - cos^2(alpha) - cos^2(beta) - cos^2(gamma) + 2 cos(alpha) cos(beta) cos(gamma)),
// with S, P and Q kept in single precision. Empty when the root's argument is negative (no such
// cell). Overflowing lengths give an infinite or not-a-number volume, which is returned as is.
std::optional<float> cell_volume(const UnitCell& cell);

}  // namespace refcif
