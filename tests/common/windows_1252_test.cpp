/*
 * Checks windows_1252_code_point with sample bytes from the whole range, and checks that the bytes
 * without a character give U+FFFD.
 */
#include "common/windows_1252.hpp"

#include <gtest/gtest.h>

namespace refcif {
namespace {

// Expected code points from Python's cp1252 codec, which refuses the five undefined bytes.
TEST(Windows1252, ReadsEveryByteAsItsCharacter) {
  const struct {
    unsigned char byte;
    char32_t code_point;
  } cases[] = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC},
      {0x82, 0x201A}, {0x8A, 0x0160}, {0x8E, 0x017D}, {0x91, 0x2018},
      {0x96, 0x2013}, {0x9C, 0x0153}, {0x9F, 0x0178}, {0xA0, 0x00A0},
      {0xB0, 0x00B0}, {0xC5, 0x00C5}, {0xF6, 0x00F6}, {0xFF, 0x00FF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_1252_code_point(c.byte), c.code_point) << std::hex << int{c.byte};
  }
}

TEST(Windows1252, UndefinedBytesGiveTheReplacementCharacter) {
  for (const unsigned char byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(windows_1252_code_point(byte), U'\uFFFD') << std::hex << int{byte};
  }
  // The range 0x80 to 0x9F holds 32 bytes, so with five undefined 32 - 5 = 27 must give something
  // else. The count catches a defined byte missing from the samples that falls to the replacement
  // character.
  int defined = 0;
  for (int byte = 0x80; byte <= 0x9F; ++byte) {
    defined += windows_1252_code_point(static_cast<unsigned char>(byte)) != U'\uFFFD';
  }
  EXPECT_EQ(defined, 27);
}

}  // namespace
}  // namespace refcif
