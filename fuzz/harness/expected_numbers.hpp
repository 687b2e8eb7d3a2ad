// Numbers as the program must write them, made here by other means than its own: a fixed-point
// field from the exact value of a single-precision number as the C library rounds it (half to
// even), with the rules for the sign, the zero before the point, asterisks and the values that
// are not finite; and the cell volume with its fixed single-precision rounding points.
#pragma once

#include <optional>
#include <string>

namespace refcif::fuzz {

// Fw.d of `value`: `width` characters, right-justified.
std::string fixed_field(float value, int width, int decimals);

// a*b*c*sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma) with
// the cosines, the running sum and products stored in single precision, a degree worth the
// single-precision 0.01745328, and 90 degrees exactly a cosine of 0. Empty when the root's
// argument is negative.
std::optional<float> expected_volume(const float cell[6]);

}  // namespace refcif::fuzz
