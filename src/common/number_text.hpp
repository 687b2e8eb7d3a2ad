// What the two readers of written numbers (the cell numbers and the formula counts) share: the
// decimal digits (ascii_classes.hpp), and the magnitude from which a double no longer rounds to a
// finite float.
#pragma once

#include "common/ascii_classes.hpp"

namespace refcif {

// The largest float plus half a unit in its last place: a double of this magnitude or more
// rounds to infinity as a float (the tie goes up, to the even significand of infinity).
inline constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127;

}  // namespace refcif
