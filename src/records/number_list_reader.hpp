// Free-form reading of a list of numbers from the records of a text unit.
#pragma once

#include <span>

#include "records/text_unit.hpp"

namespace refcif {

// Fills the targets in order from the next records of the unit. A target that receives no value
// (a null value, or a list ended by a slash) keeps what it held. The read starts at a fresh record
// and skips the rest of the record holding its last value. A failure does not return: it ends the
// run with the fatal report for the unit (59 syntax, 64 conversion, 24 end of file, 39 read).
void read_list(TextUnit& unit, std::span<float> targets);

}  // namespace refcif
