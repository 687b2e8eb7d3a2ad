/*
 * Covers the UTF-8 helpers at three levels. A table of texts is fed to Utf8Validator whole, in two
 * chunks at each split, and byte by byte, and the verdicts must agree, since the validator carries
 * an unfinished character from one feed to the next. Further tests cover the byte-order mark at
 * the start of a text, and encoding, measuring and decoding single characters at the limits of
 * each sequence length.
 */
#include "common/utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace refcif {
namespace {

// Complete implies valid. Valid without complete means that the text stops inside a character that
// more bytes could still finish, such as "ab\xC3".
struct ValidityCase {
  std::string text;
  bool valid;     // no malformed sequence
  bool complete;  // well-formed as a whole
};

// Several malformed entries consist of bytes that look right one by one. 0x80 is a continuation
// byte, but after 0xE0 the second byte must be at least 0xA0, after 0xF0 at least 0x90, while
// after 0xED it may not pass 0x9F nor after 0xF4 pass 0x8F.
const ValidityCase VALIDITY_CASES[] = {
    {"", true, true},
    {"plain ASCII\t~", true, true},
    {"\xC3\x85ngstr\xC3\xB6m", true, true},  // two-byte characters
    {"\xE2\x82\xAC 10", true, true},         // euro sign, three bytes
    {"\xF0\x9F\x98\x80", true, true},        // four bytes
    {"\xF4\x8F\xBF\xBF", true, true},        // U+10FFFF, the last code point
    {"\xEF\xBB\xBF", true, true},            // the byte-order mark is a character too
    {"ab\xC3", true, false},                 // stops inside a character
    {"\xF0\x9F\x98", true, false},
    {"\xC5ngstr\xF6m", false, false},    // Windows-1252
    {"\xC3(", false, false},             // lead byte without its continuation
    {"\x85", false, false},              // stray continuation byte
    {"\xC0\x80", false, false},          // overlong NUL
    {"\xC1\xBF", false, false},          // overlong
    {"\xE0\x80\x80", false, false},      // overlong three-byte form
    {"\xF0\x80\x80\x80", false, false},  // overlong four-byte form
    {"\xED\xA0\x80", false, false},      // a surrogate
    {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
    {"\xF5\x80\x80\x80", false, false},
    {"\xFF", false, false},
    {"ok \xE2\x82(", false, false},  // third byte is no continuation
};

TEST(Utf8Validator, JudgesATextWhole) {
  for (const ValidityCase& c : VALIDITY_CASES) {
    Utf8Validator validator;
    validator.feed(c.text);
    EXPECT_EQ(validator.valid(), c.valid) << c.text;
    EXPECT_EQ(validator.complete(), c.complete) << c.text;
    // The one-call check has no later chunk to wait for, so it must match complete() and not
    // valid(): a text that stops inside a character is refused.
    EXPECT_EQ(is_well_formed_utf8(c.text), c.complete) << c.text;
  }
}

TEST(Utf8Validator, GivesTheSameAnswerWhereverTheChunksSplit) {
  for (const ValidityCase& c : VALIDITY_CASES) {
    // The splits include both ends, so an empty chunk comes first once and last once and must
    // change nothing. Splitting "\xE0\x80\x80" after its first byte shows that the limits on the
    // second byte survive into the next feed.
    for (std::size_t split = 0; split <= c.text.size(); ++split) {
      Utf8Validator validator;
      validator.feed(std::string_view(c.text).substr(0, split));
      validator.feed(std::string_view(c.text).substr(split));
      EXPECT_EQ(validator.valid(), c.valid) << c.text << " split at " << split;
      EXPECT_EQ(validator.complete(), c.complete) << c.text << " split at " << split;
    }
    Utf8Validator bytewise;
    // A four-byte character now spans four feeds, which two chunks cannot produce. The view points
    // at the loop variable, so the validator has to keep its state and not the view.
    for (const char byte : c.text) bytewise.feed(std::string_view(&byte, 1));
    EXPECT_EQ(bytewise.complete(), c.complete) << c.text << " byte by byte";
  }
}

// The verdict of feed covers everything fed so far: good text after a malformed sequence does not
// restore it.
TEST(Utf8Validator, StaysMalformedOnceMalformed) {
  Utf8Validator validator;
  EXPECT_FALSE(validator.feed("\xC3("));
  EXPECT_FALSE(validator.feed("all ASCII from here"));
  EXPECT_FALSE(validator.valid());
}

// A mark that is cut short or stands later in the text gives 0, so the result can be used directly
// as the number of bytes to skip.
TEST(ByteOrderMark, IsFoundOnlyWholeAtTheStart) {
  EXPECT_EQ(byte_order_mark_length("\xEF\xBB\xBFtitle"), 3u);
  EXPECT_EQ(byte_order_mark_length("\xEF\xBB\xBF"), 3u);
  EXPECT_EQ(byte_order_mark_length("\xEF\xBB"), 0u);
  EXPECT_EQ(byte_order_mark_length("x\xEF\xBB\xBF"), 0u);
  EXPECT_EQ(byte_order_mark_length(""), 0u);
}

TEST(Utf8CodePoints, EncodeAndDecodeAtEveryLengthBoundary) {
  // Pairs such as 0x7F and 0x80, or 0xFFFF and 0x10000, are the last code point of one length and
  // the first of the next. The NUL needs the counted constructor, as a plain literal would give an
  // empty string.
  const struct {
    char32_t code_point;
    std::string utf8;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    char out[UTF8_MAX_SEQUENCE];
    const std::size_t length = encode_utf8(c.code_point, out);
    EXPECT_EQ(std::string(out, length), c.utf8)
        << std::hex << static_cast<std::uint32_t>(c.code_point);
    // The added "tail" shows that only the first character is measured, not the whole text.
    EXPECT_EQ(well_formed_length(c.utf8 + "tail"), c.utf8.size())
        << std::hex << static_cast<std::uint32_t>(c.code_point);
    EXPECT_EQ(static_cast<std::uint32_t>(utf8_code_point(c.utf8.data(), c.utf8.size())),
              static_cast<std::uint32_t>(c.code_point));
  }
}

// Unlike the validator, this function does not tell an unfinished character from a malformed one:
// "\xF0\x9F\x98" gives 0 just as "\x85" does. Callers must therefore handle 0 before stepping
// forward by the result.
TEST(Utf8CodePoints, WellFormedLengthIsZeroWhereNoCharacterBegins) {
  for (const std::string text : {"", "\x85", "\xC3", "\xC3(", "\xE0\x80\x80", "\xED\xA0\x80",
                                 "\xF0\x9F\x98", "\xF4\x90\x80\x80", "\xFE"}) {
    EXPECT_EQ(well_formed_length(text), 0u) << text;
  }
}

}  // namespace
}  // namespace refcif
