#include "common/windows_1252.hpp"

#include "common/utf8_text.hpp"

namespace refcif {
namespace {

constexpr char32_t U = REPLACEMENT_CHARACTER;

// Bytes 0x80 to 0x9F; every other byte is the code point of the same number (ISO 8859-1).
constexpr char32_t HIGH_CONTROL_RANGE[32] = {
    0x20AC, U,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, U,      0x017D, U,       // 88-8F
    U,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, U,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t windows_1252_code_point(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return HIGH_CONTROL_RANGE[byte - 0x80];
  return byte;
}

}  // namespace refcif
