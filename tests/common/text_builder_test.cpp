#include "common/text_builder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace refcif {
namespace {

TEST(TextBuilder, AppendsTextsCharactersAndNumbers) {
  TextBuilder<64> text;
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(text.append("Na1"));
  EXPECT_TRUE(text.append(' '));
  EXPECT_TRUE(text.append(std::string_view()));
  EXPECT_TRUE(text.append(4));
  EXPECT_TRUE(text.append(std::uint8_t{7}));  // a number, not a character
  EXPECT_TRUE(text.append(-12L));
  EXPECT_TRUE(text.append(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(text.append(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(text.view(), "Na1 47-12-922337203685477580818446744073709551615");
  EXPECT_EQ(text.size(), text.view().size());
  EXPECT_EQ(text.room(), 64 - text.size());
}

// What does not fit is cut off: a text keeps its first bytes, a number its first digits, and a
// piece after the capacity is reached adds nothing. Nothing past the storage is ever written.
TEST(TextBuilder, CutsAtItsCapacity) {
  struct Guarded {
    TextBuilder<8> text;
    char guard[16];
  };
  const std::string guard(16, 'G');
  Guarded g;
  guard.copy(g.guard, sizeof g.guard);

  EXPECT_TRUE(g.text.append("abc"));
  EXPECT_FALSE(g.text.append("defghij"));
  EXPECT_EQ(g.text.view(), "abcdefgh");
  EXPECT_FALSE(g.text.append('x'));
  EXPECT_FALSE(g.text.append(12345));
  EXPECT_FALSE(g.text.append(std::string(100, 'y')));
  EXPECT_FALSE(g.text.append_copies(' ', 100));
  EXPECT_EQ(g.text.view(), "abcdefgh");
  EXPECT_EQ(std::string(g.guard, sizeof g.guard), guard);

  TextBuilder<8> digits;
  digits.append("abcde");
  EXPECT_FALSE(digits.append(-98765));
  EXPECT_EQ(digits.view(), "abcde-98");

  TextBuilder<8> blanks;
  EXPECT_TRUE(blanks.append_copies(' ', 3));
  EXPECT_TRUE(blanks.append_copies('-', 0));
  EXPECT_FALSE(blanks.append_copies('.', 6));
  EXPECT_EQ(blanks.view(), "   .....");

  TextBuilder<1> one;
  EXPECT_TRUE(one.append('a'));
  EXPECT_FALSE(one.append('b'));
  EXPECT_EQ(one.view(), "a");
}

// A character of several bytes goes in whole or not at all.
TEST(TextBuilder, AppendWholeNeverSplitsAPiece) {
  TextBuilder<6> text;
  EXPECT_TRUE(text.append_whole("ab"));
  EXPECT_TRUE(text.append_whole("\xE6\x97\xA5"));
  EXPECT_FALSE(text.append_whole("\xC3\x85"));
  EXPECT_EQ(text.view(), "ab\xE6\x97\xA5");
  EXPECT_TRUE(text.append_whole("c"));
  EXPECT_FALSE(text.append_whole("d"));
  EXPECT_EQ(text.view(),
            "ab\xE6\x97\xA5"
            "c");
}

TEST(TextBuilder, CutToShortensOnly) {
  TextBuilder<16> text;
  text.append("refcif: [3/12]");
  text.cut_to(20);
  EXPECT_EQ(text.view(), "refcif: [3/12]");
  text.cut_to(6);
  EXPECT_EQ(text.view(), "refcif");
  text.append(':');
  EXPECT_EQ(text.view(), "refcif:");
  text.clear();
  EXPECT_TRUE(text.empty());
}

// append_all gives what appending the pieces one by one gives, at every capacity: when the
// pieces surely fit, when they fit only because a number is shorter than the most it may take,
// and when they are cut.
template <std::size_t N>
void expect_all_as_one_by_one(std::string_view label, int multiplicity, std::int64_t big) {
  TextBuilder<N> all;
  all.append("< ");
  all.append_all(label, " has multiplicity ", multiplicity, ',', big, ' ', "end");
  TextBuilder<N> one_by_one;
  one_by_one.append("< ");
  one_by_one.append(label);
  one_by_one.append(" has multiplicity ");
  one_by_one.append(multiplicity);
  one_by_one.append(',');
  one_by_one.append(big);
  one_by_one.append(' ');
  one_by_one.append("end");
  EXPECT_EQ(all.view(), one_by_one.view()) << N << " bytes, label '" << label << "'";
}

TEST(TextBuilder, AppendAllAsOneByOne) {
  for (const std::string_view label : {"", "Na1", "a label longer than the shortest texts"}) {
    for (const int multiplicity : {4, -2147483647 - 1}) {
      for (const std::int64_t big : {std::int64_t{0}, std::numeric_limits<std::int64_t>::min()}) {
        expect_all_as_one_by_one<1>(label, multiplicity, big);
        expect_all_as_one_by_one<8>(label, multiplicity, big);
        expect_all_as_one_by_one<24>(label, multiplicity, big);
        expect_all_as_one_by_one<40>(label, multiplicity, big);
        expect_all_as_one_by_one<48>(label, multiplicity, big);
        expect_all_as_one_by_one<64>(label, multiplicity, big);
        expect_all_as_one_by_one<100>(label, multiplicity, big);
        expect_all_as_one_by_one<256>(label, multiplicity, big);
      }
    }
  }
  // The pieces fit in all, though the most a number may take would not.
  TextBuilder<8> text;
  text.append_all("abcd", 7, '.', 5);
  EXPECT_EQ(text.view(), "abcd7.5");
}

// The count is as small as the capacity allows: the operations of a setting keep 192 texts.
static_assert(sizeof(TextBuilder<24>) == 25);
static_assert(sizeof(TextBuilder<256>::Length) == 2);

}  // namespace
}  // namespace refcif
