// Numbers appended to a text that may grow long (a message, a row of the table of blocks): whole
// numbers in decimal digits, floats in the fewest digits that read back as them. A short text of
// storage of its own takes its whole numbers through TextBuilder::append instead.
#pragma once

#include <charconv>
#include <string>

#include "common/text_builder.hpp"

namespace refcif {

// "-12", "7000001".
template <WholeNumber Number>
void append_integer(std::string& out, Number value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// 200, -90, 5.6402, 1e-05: the shortest form that reads back as the same float.
inline void append_number(std::string& out, float value) {
  char digits[32];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace refcif
