#include "common/fixed_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace refcif {
namespace {

TEST(FixedText, AssignCutsOrPadsToItsLength) {
  struct Case {
    std::string_view source;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", "     "},         {"ab", "ab   "},     {"abcde", "abcde"},
      {"abcdefgh", "abcde"}, {"  x  y", "  x  "},
  };
  for (const Case& c : cases) {
    FixedText<5> text;
    // Filling with "#" first exposes a tail that assignment fails to blank: "ab" must give "ab   "
    // and not "ab###".
    text.fill('#');
    text = c.source;
    EXPECT_EQ(text.view(), c.expected) << "'" << c.source << "'";
    EXPECT_EQ(FixedText<5>(c.source).view(), c.expected) << "'" << c.source << "'";
  }
  EXPECT_EQ(FixedText<5>().view(), "     ");
}

TEST(FixedText, AssignFromItsOwnCharacters) {
  FixedText<6> text("abcdef");
  // Source and target overlap here. The four characters move from offset 2 to offset 0 and only
  // then may the tail be blanked; padding first would wipe out the "ef" still to be copied.
  text = std::string_view(text.data() + 2, 4);
  EXPECT_EQ(text.view(), "cdef  ");
}

TEST(FixedText, EqualityPadsTheShorterWithBlanks) {
  EXPECT_TRUE(FixedText<4>("ab") == FixedText<8>("ab"));
  EXPECT_TRUE(FixedText<8>("ab") == FixedText<4>("ab"));
  EXPECT_TRUE(FixedText<4>("ab") == "ab");
  EXPECT_TRUE(FixedText<4>("ab") == "ab      ");
  EXPECT_TRUE(FixedText<4>() == "");
  EXPECT_TRUE(FixedText<4>() == FixedText<1>());

  EXPECT_FALSE(FixedText<4>("ab") == "abc");
  EXPECT_FALSE(FixedText<4>("ab") == " ab");
  // Blanks past the shorter text are not enough to settle equality: the comparison has to go on to
  // the "x" in the eighth place.
  EXPECT_FALSE(FixedText<8>("abcd   x") == FixedText<4>("abcd"));
  // Only the blank counts as padding; a tab is a character that differs from it.
  EXPECT_FALSE(FixedText<4>("ab") == "ab\t");
  EXPECT_FALSE(FixedText<4>() == "x");
  // A difference in the last character of the shorter text, or in the first one past it.
  EXPECT_FALSE(FixedText<4>("ab") == "ac");
  EXPECT_FALSE(FixedText<4>("abc") == "ab");
  EXPECT_FALSE(FixedText<20>("01") == "0");
  // The same pair as above with the shorter text on the left, so that neither operand order may
  // compare just the common length.
  EXPECT_FALSE(FixedText<1>("0") == FixedText<20>("01"));
}

// Positions count from 1, so the result is also the length to keep: "  a   " gives 3, inner and
// leading blanks included. A tab is not blank, and an all-blank text gives 0.
TEST(FixedText, TrimmedLengthIsThePositionOfTheLastNonBlank) {
  struct Case {
    std::string_view text;
    std::size_t expected;
  };
  const Case cases[] = {
      {"", 0},       {"      ", 0}, {"a", 1},      {"a     ", 1},
      {"  a   ", 3}, {"a b   ", 3}, {"abcdef", 6}, {"\t     ", 1},
  };
  for (const Case& c : cases) {
    const FixedText<6> text(c.text);
    EXPECT_EQ(trimmed_length(text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(text.trimmed(), c.text.substr(0, c.expected)) << "'" << c.text << "'";
    EXPECT_EQ(text.is_blank(), c.expected == 0) << "'" << c.text << "'";
  }
}

// Long texts are scanned by blocks of blanks: the last non-blank is found at every offset from
// a block's boundary, with blanks, tabs or other text before it, by the vector path and by the
// fallback.
TEST(FixedText, TrimmedLengthOfALongTextAtEveryBlockBoundary) {
  for (const char before : {' ', 'x'}) {
    for (std::size_t last = 0; last <= 100; ++last) {
      for (const std::size_t size : {last, last + 1, last + 15, last + 16, last + 17, last + 31,
                                     last + 32, last + 33, std::size_t{80}, std::size_t{2000}}) {
        if (size < last || size == 0) continue;
        std::string text(size, ' ');
        std::fill_n(text.begin(), last, before);
        if (last > 0) text[last - 1] = '\t';
        EXPECT_EQ(trimmed_length(text), last) << "size " << size << ", last " << last;
        EXPECT_EQ(trimmed_length_fallback(text), last) << "size " << size << ", last " << last;
      }
    }
  }
}

// Only the leading blanks move to the end: " a  b " becomes "a  b  " with its inner gap unchanged.
// An all-blank text has no character to shift to and must come back as it was.
TEST(FixedText, LeftJustifyShiftsOverLeadingBlanks) {
  struct Case {
    std::string_view before;
    std::string_view after;
  };
  const Case cases[] = {
      {"      ", "      "}, {"abc   ", "abc   "}, {"abcdef", "abcdef"}, {"  ab c", "ab c  "},
      {" a  b ", "a  b  "}, {"     z", "z     "}, {" abcde", "abcde "},
  };
  for (const Case& c : cases) {
    FixedText<6> text(c.before);
    left_justify(text);
    EXPECT_EQ(text.view(), c.after) << "'" << c.before << "'";
  }
}

// With a length of one, cutting, shifting and trimming all work at the very edge of the storage.
TEST(FixedText, OneCharacterText) {
  FixedText<1> text("xyz");
  EXPECT_EQ(text.view(), "x");
  text = " ";
  left_justify(text);
  EXPECT_EQ(text.view(), " ");
  EXPECT_EQ(trimmed_length(text), 0u);
}

}  // namespace
}  // namespace refcif
