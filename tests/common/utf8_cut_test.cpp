#include "common/utf8_cut.hpp"

#include <gtest/gtest.h>

#include <string>

namespace refcif {
namespace {

TEST(Utf8SafeEnd, NeverSplitsAWellFormedCharacter) {
  const std::string a_ring = "\xC3\x85";         // two bytes
  const std::string euro = "\xE2\x82\xAC";       // three bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  const struct {
    std::string text;
    std::size_t end;
    std::size_t expected;
  } cases[] = {
      {"abcdef", 3, 3},
      {"ab" + a_ring + "c", 3, 2},  // inside the two-byte character
      {"ab" + a_ring + "c", 4, 4},  // right after it
      {"a" + euro + "b", 2, 1},
      {"a" + euro + "b", 3, 1},
      {"a" + euro + "b", 4, 4},
      {emoji + "x", 3, 0},
      {emoji + "x", 1, 0},
      {"ab" + a_ring.substr(0, 1), 3, 2},  // the text itself ends inside the character
      {"a" + euro.substr(0, 2), 3, 1},
      {"ab\xC3"
       "c",
       3, 3},                        // a lead byte without its continuation is kept
      {"ab\x85\x85\x85\x85", 4, 4},  // stray continuation bytes are kept
      {"ab\xC0\x85", 3, 3},          // overlong lead: not well-formed
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_safe_end(c.text, c.end), c.expected) << c.text << " at " << c.end;
  }
}

}  // namespace
}  // namespace refcif
