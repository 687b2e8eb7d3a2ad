#include "common/text_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fast_paths.hpp"

namespace refcif {
namespace {

struct Decoded {
  std::string text;
  DecodedText result;
};

// The whole line in one call, its reading chosen on all of it.
Decoded decode_whole(std::string_view line, TextCoding coding) {
  std::vector<char> out(TextDecoder::room_for(line.size()));
  Decoded decoded;
  const std::size_t length = decode_text(line, coding, out.data(), &decoded.result);
  decoded.text.assign(out.data(), length);
  return decoded;
}

// The line in chunks cut at `cuts`, each written into a buffer of exactly the room it needs.
Decoded decode_in_chunks(std::string_view line, TextReading reading, TextCoding coding,
                         const std::vector<std::size_t>& cuts) {
  TextDecoder decoder;
  decoder.start(reading, coding);
  Decoded decoded;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t end = k < cuts.size() ? cuts[k] : line.size();
    const std::string_view chunk = line.substr(start, end - start);
    std::vector<char> out(TextDecoder::room_for(chunk.size()));
    decoded.text.append(out.data(), decoder.decode(chunk, out.data()));
    start = end;
  }
  std::vector<char> out(TextDecoder::room_for(0));
  decoded.text.append(out.data(), decoder.finish(out.data()));
  decoded.result = decoder.result();
  return decoded;
}

struct LineCase {
  std::string line;
  TextCoding coding;
  std::string expected;
  std::uint64_t controls;
  std::uint64_t uncoded;
};

const LineCase LINE_CASES[] = {
    {"Na1 4 a 0 0 0 1 0.01", TextCoding::utf8, "Na1 4 a 0 0 0 1 0.01", 0, 0},
    {"\xC3\x85ngstr\xC3\xB6m\tx", TextCoding::utf8, "\xC3\x85ngstr\xC3\xB6m\tx", 0, 0},
    {"\xE2\x82\xAC \xF3\x92\x92\x80 \xF0\x9F\x98\x80", TextCoding::utf8,
     "\xE2\x82\xAC \xF3\x92\x92\x80 \xF0\x9F\x98\x80", 0, 0},  // three and four bytes
    {"\xF0\x9F\x98\x80 \xCE\xB1", TextCoding::cif_ascii, "? \\a", 0, 1},
    // Not UTF-8: the whole line is Windows-1252, the valid-looking pair at its start included.
    {"\xC5ngstr\xF6m \x80", TextCoding::utf8, "\xC3\x85ngstr\xC3\xB6m \xE2\x82\xAC", 0, 0},
    {"\xC3\xA9 \xE9", TextCoding::utf8, "\xC3\x83\xC2\xA9 \xC3\xA9", 0, 0},
    {"x\x81y\x9D", TextCoding::utf8, "x\xEF\xBF\xBDy\xEF\xBF\xBD", 0, 0},  // undefined bytes
    // Control characters, in either reading; the tab stays.
    {std::string("a\rb\x0C\0c\x7F\t", 8), TextCoding::utf8,
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD\xEF\xBF\xBD"
     "c\xEF\xBF\xBD\t",
     4, 0},
    {"\x1B\xE9", TextCoding::utf8, "\xEF\xBF\xBD\xC3\xA9", 1, 0},
    // In ASCII: codes, "?" for a character without one, "?" for a control character.
    {"\xC3\x85ngstr\xC3\xB6m", TextCoding::cif_ascii, "\\%Angstr\\\"om", 0, 0},
    {"\xC5ngstr\xF6m", TextCoding::cif_ascii, "\\%Angstr\\\"om", 0, 0},
    {"\x80 \xE2\x82\xAC \x81", TextCoding::cif_ascii, "? \\^a?? ?", 0, 4},  // read as 1252
    {"\xE2\x82\xAC 5\r", TextCoding::cif_ascii, "? 5?", 1, 1},
};

TEST(DecodeText, WritesUtf8AsItIsAndReadsAnyOtherLineAsWindows1252) {
  for (const LineCase& c : LINE_CASES) {
    const Decoded decoded = decode_whole(c.line, c.coding);
    EXPECT_EQ(decoded.text, c.expected) << c.line;
    EXPECT_EQ(decoded.result.control_characters, c.controls) << c.line;
    EXPECT_EQ(decoded.result.uncoded_characters, c.uncoded) << c.line;
    EXPECT_FALSE(decoded.result.switched) << c.line;
  }
}

TEST(TextDecoder, GivesTheSameTextWhereverTheChunksSplit) {
  for (const LineCase& c : LINE_CASES) {
    const Decoded whole = decode_whole(c.line, c.coding);
    const TextReading reading = choose_reading(c.line, true);
    for (std::size_t a = 0; a <= c.line.size(); ++a) {
      for (std::size_t b = a; b <= c.line.size(); ++b) {
        const Decoded chunked = decode_in_chunks(c.line, reading, c.coding, {a, b});
        EXPECT_EQ(chunked.text, whole.text) << c.line << " cut at " << a << " and " << b;
        EXPECT_EQ(chunked.result.control_characters, whole.result.control_characters);
        EXPECT_EQ(chunked.result.uncoded_characters, whole.result.uncoded_characters);
      }
    }
  }
}

TEST(IsPlainText, IsPrintableAsciiAndTabsOnly) {
  EXPECT_TRUE(is_plain_text("Na1 4 a 0 0 0 1 0.01\t~"));
  EXPECT_TRUE(is_plain_text(""));
  const std::string not_plain[] = {"a\rb", std::string("a\0b", 3), "a\x7F", "\x1F", "\xC3\x85",
                                   "\x80"};
  for (const std::string& text : not_plain) {
    EXPECT_FALSE(is_plain_text(text)) << text;
  }
  for (const LineCase& c : LINE_CASES) {
    if (is_plain_text(c.line)) {
      EXPECT_EQ(decode_whole(c.line, c.coding).text, c.line);
    }
  }
}

// Texts of every length up to a few vectors' worth, plain or with one byte of each other kind
// anywhere: the fast path (16 bytes at a time) tells plain text as the plain path does.
TEST(IsPlainText, BothPathsAgree) {
  const std::string odd[] = {"\x7F", "\x1F", std::string(1, '\0'), "\r", "\xC3\x85", "\xFF", "\t"};
  const Paths before = chosen_paths;
  for (std::size_t length = 0; length <= 50; ++length) {
    const std::string plain(length, 'x');
    std::vector<std::string> texts = {plain};
    for (const std::string& other : odd) {
      for (std::size_t at = 0; at <= length; at += 7) {
        texts.push_back(plain.substr(0, at) + other + plain.substr(at));
      }
      texts.push_back(plain + other);
    }
    for (const std::string& text : texts) {
      chosen_paths = Paths::plain;
      const bool plain_text = is_plain_text(text);
      chosen_paths = Paths::fast;
      EXPECT_EQ(is_plain_text(text), plain_text) << text.size() << " bytes";
    }
  }
  chosen_paths = before;
}

TEST(ChooseReading, TakesAPartThatStopsInsideACharacterAsUtf8OnlyWhenMoreFollows) {
  EXPECT_EQ(choose_reading("title \xC3", false), TextReading::utf8);
  EXPECT_EQ(choose_reading("title \xC3", true), TextReading::windows_1252);
  EXPECT_EQ(choose_reading("title \xC3\x85", true), TextReading::utf8);
  EXPECT_EQ(choose_reading("title \xC5 more", false), TextReading::windows_1252);
  EXPECT_EQ(choose_reading("", true), TextReading::utf8);
}

TEST(CharacterCut, NeverSplitsAUtf8CharacterAndCutsWindows1252Anywhere) {
  const struct {
    std::string text;
    std::size_t end;
    TextReading reading;
    std::size_t expected;
  } cases[] = {
      {"ab\xC3\x85"
       "c",
       3, TextReading::utf8, 2},  // inside the character
      {"ab\xC3\x85"
       "c",
       4, TextReading::utf8, 4},
      {"ab\xC3", 3, TextReading::utf8, 2},  // cut short by the end of the text
      {"ab\xE2\x82", 4, TextReading::utf8, 2},
      {"ab\xC3\x85"
       "c",
       3, TextReading::windows_1252, 3},  // two characters there
      {"ab\xC3", 3, TextReading::windows_1252, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(character_cut(c.text, c.end, c.reading), c.expected) << c.text << " at " << c.end;
  }
}

// A line too long to be held whole is chosen on its first part; a malformed sequence after that
// part switches the rest of the line to Windows-1252 at the sequence's first byte.
TEST(TextDecoder, SwitchesToWindows1252AtTheFirstMalformedSequencePastTheChosenPart) {
  const struct {
    std::vector<std::string> chunks;
    std::string expected;
    std::uint64_t switch_offset;
  } cases[] = {
      {{"ab\xC3\x85", "c \xE9!"},
       "ab\xC3\x85"
       "c \xC3\xA9!",
       6},
      // The sequence begins in one chunk and breaks in the next: its bytes are the first read
      // as Windows-1252, and so is all that follows, well-formed or not.
      {{"ab\xE2\x82", "(\xC3\x85"}, "ab\xC3\xA2\xE2\x80\x9A(\xC3\x83\xE2\x80\xA6", 2},
      // The line ends inside a character.
      {{"x", "y\xC3"}, "xy\xC3\x83", 2},
  };
  for (const auto& c : cases) {
    TextDecoder decoder;
    decoder.start(TextReading::utf8, TextCoding::utf8);
    std::string text;
    for (const std::string& chunk : c.chunks) {
      std::vector<char> out(TextDecoder::room_for(chunk.size()));
      text.append(out.data(), decoder.decode(chunk, out.data()));
    }
    std::vector<char> out(TextDecoder::room_for(0));
    text.append(out.data(), decoder.finish(out.data()));
    EXPECT_EQ(text, c.expected);
    EXPECT_TRUE(decoder.result().switched);
    EXPECT_EQ(decoder.result().switch_offset, c.switch_offset);
    EXPECT_EQ(decoder.reading(), TextReading::windows_1252);
  }
}

// Every output byte lands inside room_for: the sanitizer build sees a write past it.
TEST(TextDecoder, StaysWithinItsRoomAtTheLargestGrowth) {
  const std::string euros(1000, '\x80');  // three bytes each in UTF-8
  const Decoded utf8 = decode_whole(euros, TextCoding::utf8);
  EXPECT_EQ(utf8.text.size(), 3 * euros.size());
  const std::string rings(1000, '\xC5');  // "\%A" each in ASCII
  const Decoded ascii = decode_whole(rings, TextCoding::cif_ascii);
  EXPECT_EQ(ascii.text.size(), 3 * rings.size());
  // Three bytes carried into a chunk of one, all read as Windows-1252 then.
  const Decoded carried =
      decode_in_chunks("\xF0\x9F\x98\xFF", TextReading::utf8, TextCoding::utf8, {3});
  EXPECT_EQ(carried.text, "\xC3\xB0\xC5\xB8\xCB\x9C\xC3\xBF");
}

}  // namespace
}  // namespace refcif
