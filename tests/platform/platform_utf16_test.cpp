#include "platform/platform_utf16.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace refcif::platform {
namespace {

// The same text in both forms. Expected units are written as code points, independently of the
// converter.
struct Pair {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

const std::vector<Pair>& well_formed() {
  static const std::vector<Pair> pairs = {
      {"ascii", "fort.25", u"fort.25"},
      {"two-byte", "\xC3\x85sa", u"\u00C5sa"},
      {"mixed",
       "G\xC3\xB6ttingen \xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       u"G\u00F6ttingen \u0141\u00F3d\u017A"},
      {"three-byte", "\xE2\x82\xAC\xEF\xBF\xBF", u"\u20AC\uFFFF"},
      {"four-byte", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"largest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"empty", "", u""},
  };
  return pairs;
}

TEST(Utf16, WholeTextsConvertBothWays) {
  for (const Pair& pair : well_formed()) {
    EXPECT_EQ(to_utf16(pair.utf8), pair.utf16) << pair.name;
    EXPECT_EQ(to_utf8(pair.utf16), pair.utf8) << pair.name;
  }
}

TEST(Utf16, WhatIsNotWellFormedBecomesOneReplacementPerByteOrUnit) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string expected;
  } bytes[] = {
      {"stray continuation", "a\x85z", u"a\uFFFDz"},
      {"overlong two-byte", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"never a lead", "\xF5\xFF", u"\uFFFD\uFFFD"},
      {"lead without continuation", "\xC3z", u"\uFFFDz"},
      {"cut short inside", "\xE2\x82z", u"\uFFFD\uFFFDz"},
      {"cut short by the end", "ab\xF0\x9F\x98", u"ab\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : bytes) EXPECT_EQ(to_utf16(c.utf8), c.expected) << c.name;

  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::u16string utf16;
    std::string expected;
  } units[] = {
      {"lone low surrogate", u"a\xDC00z", "a" + replacement + "z"},
      {"high surrogate before a letter", u"\xD83Dz", replacement + "z"},
      {"two high surrogates", u"\xD83D\xD83D\xDE00", replacement + "\xF0\x9F\x98\x80"},
      {"high surrogate at the end", u"ab\xD83D", "ab" + replacement},
  };
  for (const auto& c : units) EXPECT_EQ(to_utf8(c.utf16), c.expected) << c.name;
}

// Feeds `text` in the given pieces through an output of `capacity`, as the console layer does.
std::u16string utf8_in_pieces(std::string_view text, const std::vector<std::size_t>& cuts,
                              std::size_t capacity, Utf8Carry& carry) {
  std::u16string result;
  std::vector<char16_t> out(capacity);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t end = i < cuts.size() ? cuts[i] : text.size();
    std::string_view piece = text.substr(start, end - start);
    do {
      const Converted converted = utf8_piece_to_utf16(carry, piece, out.data(), capacity);
      result.append(out.data(), converted.written);
      piece.remove_prefix(converted.read);
      if (converted.read == 0 && !piece.empty()) {
        ADD_FAILURE() << "no progress";
        break;
      }
    } while (!piece.empty());
    start = end;
  }
  return result;
}

std::string utf16_in_pieces(std::u16string_view text, const std::vector<std::size_t>& cuts,
                            std::size_t capacity, Utf16Carry& carry) {
  std::string result;
  std::vector<char> out(capacity);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t end = i < cuts.size() ? cuts[i] : text.size();
    std::u16string_view piece = text.substr(start, end - start);
    do {
      const Converted converted = utf16_piece_to_utf8(carry, piece, out.data(), capacity);
      result.append(out.data(), converted.written);
      piece.remove_prefix(converted.read);
      if (converted.read == 0 && !piece.empty()) {
        ADD_FAILURE() << "no progress";
        break;
      }
    } while (!piece.empty());
    start = end;
  }
  return result;
}

// Every way of cutting a text in two, and cutting it into single bytes or units.
std::vector<std::vector<std::size_t>> cuttings(std::size_t length) {
  std::vector<std::vector<std::size_t>> result;
  std::vector<std::size_t> every;
  for (std::size_t cut = 0; cut <= length; ++cut) {
    result.push_back({cut});
    if (cut > 0 && cut < length) every.push_back(cut);
  }
  result.push_back(every);
  return result;
}

TEST(Utf16, PiecesGiveWhatTheWholeTextGivesWhereverTheyAreCut) {
  std::vector<std::string> texts;
  for (const Pair& pair : well_formed()) texts.push_back(pair.utf8);
  // Bytes that are not well-formed, but none cut short by the end of the text.
  texts.push_back("\xC3z\xE2\x82z\x85\xF0\x9F\x98\xC3\x85\xED\xA0\x80!");
  for (const std::string& text : texts) {
    for (const std::size_t capacity : {std::size_t{8}, std::size_t{1024}}) {
      for (const auto& cuts : cuttings(text.size())) {
        Utf8Carry carry;
        EXPECT_EQ(utf8_in_pieces(text, cuts, capacity, carry), to_utf16(text))
            << text << " in " << cuts.size() + 1 << " pieces, capacity " << capacity;
        EXPECT_EQ(carry.count, 0u);
      }
    }
  }

  std::vector<std::u16string> unit_texts;
  for (const Pair& pair : well_formed()) unit_texts.push_back(pair.utf16);
  unit_texts.push_back(u"\xD83D\xD83D\xDE00\xDC00z\xD83Dz\U0001F600");
  for (const std::u16string& text : unit_texts) {
    for (const std::size_t capacity : {std::size_t{8}, std::size_t{1024}}) {
      for (const auto& cuts : cuttings(text.size())) {
        Utf16Carry carry;
        EXPECT_EQ(utf16_in_pieces(text, cuts, capacity, carry), to_utf8(text))
            << to_utf8(text) << " in " << cuts.size() + 1 << " pieces, capacity " << capacity;
        EXPECT_FALSE(carry.held);
      }
    }
  }
}

TEST(Utf16, ACharacterCutShortByTheLastPieceWaitsInTheCarry) {
  Utf8Carry bytes_carry;
  EXPECT_EQ(utf8_in_pieces("ab\xF0\x9F\x98", {1}, 8, bytes_carry), u"ab");
  EXPECT_EQ(std::string(bytes_carry.bytes, bytes_carry.count), "\xF0\x9F\x98");
  // A piece that does not go on with it: the carried bytes come out as replacements.
  EXPECT_EQ(utf8_in_pieces("z", {}, 8, bytes_carry), u"\uFFFD\uFFFD\uFFFDz");
  EXPECT_EQ(bytes_carry.count, 0u);

  Utf16Carry units_carry;
  EXPECT_EQ(utf16_in_pieces(u"a\xD83D", {}, 8, units_carry), "a");
  EXPECT_TRUE(units_carry.held);
  EXPECT_EQ(utf16_in_pieces(u"\xDE00", {}, 8, units_carry), "\xF0\x9F\x98\x80");
  EXPECT_FALSE(units_carry.held);
}

}  // namespace
}  // namespace refcif::platform
