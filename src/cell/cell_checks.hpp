// Cell parameters that are certainly wrong: no crystal has them, so a file that gives them holds
// a mistake (a number missing or mistyped). The cell is converted as it is; the run says so.
#pragma once

namespace refcif {

// A length must be above 0.
constexpr bool length_is_possible(float length) { return length > 0.0f; }

// An angle must lie strictly between 0 and 180 degrees.
constexpr bool angle_is_possible(float angle) { return angle > 0.0f && angle < 180.0f; }

// Angles written in radians: an angle in radians lies between 0 and pi, and the angles of a real
// cell lie far above pi degrees (the smallest known are some 30), so three angles above 0 and at
// most pi (3.1416 as written) are radians. One such angle alone is only impossible.
constexpr bool angles_look_like_radians(float alpha, float beta, float gamma) {
  const auto small = [](float angle) { return angle > 0.0f && angle <= 3.1416f; };
  return small(alpha) && small(beta) && small(gamma);
}

// Whether the volume line shows 0.00 (or -0.00 as 0.00): a magnitude below 0.005 rounds to it.
// No float is exactly 0.005, so the comparison in double needs no rule for the tie.
constexpr bool volume_shows_zero(float volume) {
  const double v = volume;
  return v > -0.005 && v < 0.005;
}

}  // namespace refcif
