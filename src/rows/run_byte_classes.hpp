// The classes of the bytes of a run of short lines, as the AVX2 form of the scan finds them: by
// two look-ups of 16 entries, one for each half of a byte. The tables are the bare-value rule
// (cif/bare_values) in another shape, and are checked against it here, when the program is built.
#pragma once

#include <cstddef>

#include "cif/bare_values.hpp"

namespace refcif {

// A byte is in a class when the entries for both of its halves (RUN_CLASSES_LOW[byte & 15],
// RUN_CLASSES_HIGH[byte >> 4]) have the class's bit. RUN_SPOILING bits: the byte spoils a line
// (not plain, or an underscore, which every reserved word holds); RUN_NOT_FIRST bits: no bare
// value begins with it. The two top bits are the bytes of the commonest numbers: RUN_DIGIT the
// digits, RUN_MARK the point and the signs; being the top bits of their bytes, they are read
// straight into masks.
inline constexpr unsigned char RUN_SPOILING = 0x07;
inline constexpr unsigned char RUN_NOT_FIRST = 0x38;
inline constexpr unsigned char RUN_DIGIT = 0x40;
inline constexpr unsigned char RUN_MARK = 0x80;

// High half: 0x01 for 0x1 and 0x8 to 0xF (bytes 0x10 to 0x1F and from 0x80 on), 0x02 for 0x0;
// 0x08 for 0x2, 0x10 for 0x3, 0x34 (0x04 | 0x10 | 0x20) for 0x5, 0x14 (0x04 | 0x10) for 0x7.
// Low half: 0x01 for every half, 0x02 for every half but 0x9 (the tab), 0x08 for 0x2 to 0x4 and
// 0x7 (", #, $ and '), 0x10 for 0xB (; [ {), 0x20 for 0xD (]), 0x04 for 0xF (_ and DEL). So 0x01
// takes 0x10 to 0x1F and 0x80 to 0xFF, 0x02 the control bytes but the tab, 0x04 the underscore
// and DEL; the underscore and DEL spoil the line, so they need no bit of the second kind.
// RUN_DIGIT: high half 0x3, low halves 0x0 to 0x9; RUN_MARK: high half 0x2, low halves 0xB, 0xD
// and 0xE (+ - .).
inline constexpr unsigned char RUN_CLASSES_HIGH[16] = {
    0x02, 0x01, 0x88, 0x50, 0x00, 0x34, 0x00, 0x14,  // bytes 0x00 to 0x7F, by sixteen
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,  // bytes 0x80 to 0xFF
};
inline constexpr unsigned char RUN_CLASSES_LOW[16] = {
    0x43, 0x43, 0x4B, 0x4B, 0x4B, 0x43, 0x43, 0x4B,  // low halves 0x0 to 0x7
    0x43, 0x41, 0x03, 0x93, 0x03, 0xA3, 0x83, 0x07,  // low halves 0x8 to 0xF
};

// Whether the tables give every byte the classes of the bare-value rule: a byte spoils a run line
// when it is neither a separator nor printable ASCII, or is the underscore; a byte that spoils
// nothing has RUN_NOT_FIRST when no bare value may begin with it; and the number classes.
constexpr bool run_classes_are_the_bare_value_rule() {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned classes = RUN_CLASSES_LOW[byte & 15] & RUN_CLASSES_HIGH[byte >> 4];
    const unsigned rule = BARE_BYTE_CLASSES[byte];
    const bool spoiling = (rule & (SEPARATOR | PRINTABLE)) == 0 || byte == '_';
    if (((classes & RUN_SPOILING) != 0) != spoiling) return false;
    const bool not_first = (rule & PRINTABLE) != 0 && (rule & BARE_FIRST) == 0;
    if (!spoiling && ((classes & RUN_NOT_FIRST) != 0) != not_first) return false;
    if (((classes & RUN_DIGIT) != 0) != (byte >= '0' && byte <= '9')) return false;
    if (((classes & RUN_MARK) != 0) != (byte == '+' || byte == '-' || byte == '.')) return false;
  }
  return true;
}
static_assert(run_classes_are_the_bare_value_rule());

}  // namespace refcif
