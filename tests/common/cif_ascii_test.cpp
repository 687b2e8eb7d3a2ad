/*
 * Checks the conversion of UTF-8 text to the backslash codes of CIF in two layers. The first tests
 * ask cif_ascii_code for single code points, against a typed list and then over a whole range,
 * where an empty code means that there is none. The last test runs to_cif_ascii over whole strings
 * and compares both the text and the count of places that became "?".
 */
#include "common/cif_ascii.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8_text.hpp"

namespace refcif {
namespace {

// The buffer of twice the input is enough for these strings: an ASCII byte stays one byte, a bad
// byte becomes one "?", and a two-byte letter such as "Å" grows only to the three of "\%A". The
// result is cut by its returned length, not by a terminator.
std::string ascii_of(std::string_view utf8, std::uint64_t* uncoded = nullptr) {
  std::vector<char> out(2 * utf8.size());
  const CifAsciiText result = to_cif_ascii(utf8, out.data());
  if (uncoded != nullptr) *uncoded = result.uncoded;
  return {out.data(), result.length};
}

// The codes as the CIF 1.1 conventions list them, typed from the convention's tables.
TEST(CifAsciiCode, FollowsTheConventionsTables) {
  const struct {
    const char* character;
    const char* code;
  } cases[] = {
      {"α", "\\a"},       {"β", "\\b"},   {"χ", "\\c"},   {"δ", "\\d"},  {"ε", "\\e"},
      {"φ", "\\f"},       {"γ", "\\g"},   {"η", "\\h"},   {"ι", "\\i"},  {"κ", "\\k"},
      {"λ", "\\l"},       {"μ", "\\m"},   {"ν", "\\n"},   {"ο", "\\o"},  {"π", "\\p"},
      {"θ", "\\q"},       {"ρ", "\\r"},   {"σ", "\\s"},   {"τ", "\\t"},  {"υ", "\\u"},
      {"ω", "\\w"},       {"ξ", "\\x"},   {"ψ", "\\y"},   {"ζ", "\\z"},  {"Δ", "\\D"},
      {"\u03A9", "\\W"},  {"Θ", "\\Q"},   {"Ψ", "\\Y"},   {"ς", "\\s"},  {"é", "\\'e"},
      {"à", "\\`a"},      {"â", "\\^a"},  {"ü", "\\\"u"}, {"ñ", "\\~n"}, {"ç", "\\,c"},
      {"ą", "\\;a"},      {"ő", "\\>o"},  {"ā", "\\=a"},  {"ż", "\\.z"}, {"č", "\\<c"},
      {"ğ", "\\(g"},      {"Ö", "\\\"O"}, {"É", "\\'E"},  {"Å", "\\%A"}, {"å", "\\%a"},
      {"\u212B", "\\%A"}, {"ø", "\\/o"},  {"Ø", "\\/O"},  {"ł", "\\/l"}, {"đ", "\\/d"},
      {"ı", "\\?i"},      {"ß", "\\&s"},  {"°", "\\%"},   {"µ", "\\m"},  {"±", "+-"},
      {"∓", "-+"},        {"–", "--"},
  };
  for (const auto& c : cases) {
    const std::string_view utf8 = c.character;
    const std::size_t length = well_formed_length(utf8);
    // Each entry must be exactly one character, since the decoder on the next line is handed this
    // length. A mistyped entry ends the test here instead of decoding the wrong bytes.
    ASSERT_EQ(length, utf8.size()) << c.character;
    EXPECT_EQ(cif_ascii_code(utf8_code_point(utf8.data(), length)), c.code) << c.character;
  }
}

// Latin-1 letters all have codes but for the few the conventions leave out; a gap in the table
// shows here.
TEST(CifAsciiCode, CoversTheLatin1LettersButThoseWithoutACode) {
  const std::u32string without_code = U"ÆÐ×Þæð÷þ";
  for (char32_t c = 0xC0; c <= 0xFF; ++c) {
    const bool has_code = !cif_ascii_code(c).empty();
    // Works in both directions: a letter that lost its code fails, and so does one of the eight
    // listed characters if it gains a code.
    EXPECT_EQ(has_code, without_code.find(c) == std::u32string::npos)
        << std::hex << static_cast<std::uint32_t>(c);
  }
  for (const char32_t c : {U'€', U'’', U'Æ', U'\uFFFD', U'\u00A0', U'×', U'😀'}) {
    EXPECT_TRUE(cif_ascii_code(c).empty()) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(ToCifAscii, WritesCodesAndCountsWhatHasNone) {
  const struct {
    const char* utf8;
    const char* ascii;
    std::uint64_t uncoded;
  } cases[] = {
      {"plain text, kept", "plain text, kept", 0},
      {"Ångström", "\\%Angstr\\\"om", 0},
      {"Wüstite", "W\\\"ustite", 0},
      {"α-Fe₂O₃ at 25 °C", "\\a-Fe?O? at 25 \\%C", 2},  // no code for subscripts
      {"Æ € 😀", "? ? ?", 3},
      {"broken \xC3( and \x85", "broken ?( and ?", 2},  // bytes that begin no character
      {"ends inside \xE2\x82", "ends inside ??", 2},
  };
  for (const auto& c : cases) {
    std::uint64_t uncoded = 0;
    EXPECT_EQ(ascii_of(c.utf8, &uncoded), c.ascii) << c.utf8;
    EXPECT_EQ(uncoded, c.uncoded) << c.utf8;
  }
}

}  // namespace
}  // namespace refcif
