#include "cli/progress_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "common/utf8_text.hpp"

namespace refcif {
namespace {

std::string progress(const ProgressState& state, int width) {
  ProgressText text;
  format_progress(state, width, text);
  return std::string(text.view());
}

struct ProgressCase {
  ProgressState state;
  int width;
  std::string_view expected;
};

TEST(ProgressLine, FitsItsTextIntoTheTerminal) {
  const ProgressCase cases[] = {
      {{"quartz.ref", 1, 1, 12160, 6}, 80, "refcif: quartz.ref: 12160 blocks, 6%"},
      {{"quartz.ref", 3, 12, 12160, 6}, 80, "refcif: [3/12] quartz.ref: 12160 blocks, 6%"},
      {{"in.ref", 1, 1, 1, -1}, 80, "refcif: in.ref: 1 block"},  // a pipe: no share known
      // Exactly width - 3 columns, and one fewer: the front of the name gives way to "...".
      {{"quartz.ref", 3, 12, 12160, 6}, 46, "refcif: [3/12] quartz.ref: 12160 blocks, 6%"},
      {{"quartz.ref", 3, 12, 12160, 6}, 45, "refcif: [3/12] ...tz.ref: 12160 blocks, 6%"},
      {{"data/quartz.ref", 1, 1, 64, 100}, 36, "refcif: ...z.ref: 64 blocks, 100%"},
      {{"data/quartz.ref", 1, 1, 64, 100}, 33, "refcif: ...ef: 64 blocks, 100%"},
      // Too narrow for "..." and two columns of the name: the name is left out, then the share,
      // then the line is cut.
      {{"quartz.ref", 3, 12, 12160, 6}, 40, "refcif: [3/12] 12160 blocks, 6%"},
      {{"quartz.ref", 3, 12, 12160, 6}, 33, "refcif: [3/12] 12160 blocks"},
      {{"quartz.ref", 3, 12, 12160, 6}, 14, "refcif: [3/"},
      {{"quartz.ref", 1, 1, 5, 0}, 3, ""},
      {{"quartz.ref", 1, 1, 5, 0}, 0, ""},
      // What a terminal would take as control, and bytes that are not UTF-8, show as '?'.
      {{"a\nb\x1B[2J.ref", 1, 1, 64, 1}, 80, "refcif: a?b?[2J.ref: 64 blocks, 1%"},
      {{"\xFF\xC3.ref", 1, 1, 64, 1}, 80, "refcif: ??.ref: 64 blocks, 1%"},
      // A C1 control (U+009B, which some terminals take as an escape), a surrogate, an overlong
      // form.
      {{"\xC2\x9B\xED\xA0\x80\xE0\x80\xAF", 1, 1, 64, 1}, 80, "refcif: ????????: 64 blocks, 1%"},
      // A character of several bytes is never split; it counts two columns.
      {{"\xC3\x85ngstr\xC3\xB6m.ref", 1, 1, 64, 1},
       80,
       "refcif: \xC3\x85ngstr\xC3\xB6m.ref: 64 blocks, 1%"},
      {{"\xC3\x85\xC3\x85\xC3\x85.ref", 1, 1, 64, 1}, 35, "refcif: ...\xC3\x85.ref: 64 blocks, 1%"},
  };
  for (const ProgressCase& c : cases) {
    EXPECT_EQ(progress(c.state, c.width), c.expected) << c.state.input << " at " << c.width;
  }
}

TEST(ProgressLine, LeavesTheLastColumnsFree) {
  // Every width, with a long name of one- and two-column characters.
  std::string name;
  for (int i = 0; i < 40; ++i) name += i % 3 == 0 ? "\xE6\x97\xA5" : "ab/";
  for (std::size_t count : {1u, 300u}) {
    for (int width = 0; width <= 200; ++width) {
      ProgressText text;
      format_progress({name, count, count, 1234567, 42}, width, text);
      EXPECT_LE(text.columns + 3, static_cast<std::size_t>(std::max(width, 3))) << width;
      const std::string_view line = text.view();
      const std::string_view start = "refcif: ";
      EXPECT_TRUE(line.starts_with(start) || start.starts_with(line)) << width;
      if (width >= 60) {
        EXPECT_TRUE(line.ends_with(": 1234567 blocks, 42%")) << width;
      }
      // The cut never leaves part of a character behind.
      const std::size_t last_lead = line.find_last_of("\xE6");
      if (last_lead != std::string_view::npos) {
        EXPECT_LE(last_lead + 3, line.size()) << width;
      }
    }
  }
}

std::string repeated(std::string_view character, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += character;
  return text;
}

// On a terminal wider than the text's capacity, a name of characters of several bytes meets the
// byte limit before the column limit: the name loses whole characters at its front, so that the
// counts stay, whether the cut falls between two characters or inside one.
TEST(ProgressLine, ANameOfManyByteCharactersFitsTheByteLimitWhole) {
  constexpr std::string_view EURO = "\xE2\x82\xAC";        // 3 bytes, 2 columns
  constexpr std::string_view GOTHIC = "\xF0\x90\x8D\x88";  // U+10348, 4 bytes, 2 columns
  // "refcif: " and ": 1234 blocks, 5%" take 25 bytes, "..." 3: 484 bytes are left for the
  // name, a third of a euro sign more than 161 of them; ": 12345 blocks, 5%" leaves 483 bytes,
  // three quarters of a character more than 120 of U+10348.
  const std::string euros = repeated(EURO, 200);
  const std::string gothic = repeated(GOTHIC, 150);
  const std::string fitting = repeated(EURO, 162);
  const std::string cut_euros = "refcif: ..." + repeated(EURO, 161) + ": 1234 blocks, 5%";
  const std::string cut_gothic = "refcif: ..." + repeated(GOTHIC, 120) + ": 12345 blocks, 5%";
  const std::string whole = "refcif: " + fitting + ": 1234 blocks, 5%";
  const ProgressCase cases[] = {
      {{euros, 1, 1, 1234, 5}, 1000, cut_euros},
      {{gothic, 1, 1, 12345, 5}, 1000, cut_gothic},
      {{fitting, 1, 1, 1234, 5}, 1000, whole},  // a name that fits in bytes stays whole
  };
  for (const ProgressCase& c : cases) {
    EXPECT_EQ(progress(c.state, c.width), c.expected) << c.state.input.size() << " bytes";
  }

  // Every cut through a character of either kind, at widths on both sides of the limit.
  for (const std::string_view character : {EURO, GOTHIC}) {
    const std::string name = "data/" + repeated(character, 300);
    for (const std::uint64_t blocks : {12u, 123u, 1234u, 12345u, 123456u, 1234567u}) {
      for (const int width : {400, 515, 516, 700, 1000}) {
        ProgressText text;
        format_progress({name, 2, 12, blocks, 50}, width, text);
        const std::string_view line = text.view();
        const std::string counts = ": " + std::to_string(blocks) + " blocks, 50%";
        EXPECT_LE(line.size(), PROGRESS_CAPACITY) << width;
        EXPECT_LE(text.columns + 3, static_cast<std::size_t>(width)) << width;
        EXPECT_TRUE(line.starts_with("refcif: [2/12] ...")) << width;
        EXPECT_TRUE(line.ends_with(counts)) << blocks << " blocks at " << width;
        // The end of the name, of whole characters only.
        for (std::size_t i = 0; i < line.size();) {
          const auto byte = static_cast<unsigned char>(line[i]);
          const std::size_t length = byte < 0x80 ? 1 : well_formed_length(line.substr(i));
          ASSERT_GT(length, 0u) << "a character cut at byte " << i << " at " << width;
          i += length;
        }
        std::string_view shown = line.substr(std::string_view("refcif: [2/12] ...").size());
        shown.remove_suffix(std::min(shown.size(), counts.size()));
        EXPECT_EQ(shown, repeated(character, shown.size() / character.size())) << width;
        EXPECT_GT(line.size() + character.size(), PROGRESS_CAPACITY) << "room left at " << width;
      }
    }
  }
}

TEST(ProgressLine, SummaryNamesBothFilesAndTheWarnings) {
  EXPECT_EQ(format_summary("quartz.ref", "quartz.cif", 14, 0),
            "refcif: quartz.ref: 14 blocks -> quartz.cif");
  EXPECT_EQ(format_summary("x.ref", "x.cif", 1, 1), "refcif: x.ref: 1 block -> x.cif, 1 warning");
  EXPECT_EQ(format_summary("fort.25", "fort.27", 0, 2),
            "refcif: fort.25: 0 blocks -> fort.27, 2 warnings");
  EXPECT_EQ(format_summary("a\tb.ref", "a\tb.cif", 3, 0), "refcif: a?b.ref: 3 blocks -> a?b.cif");
  // With -k, the stubs of the blocks given up are data blocks of the output as well.
  EXPECT_EQ(format_summary("typo.ref", "typo.cif", 14, 0, 1),
            "refcif: typo.ref: 14 blocks, 1 refused -> typo.cif");
  EXPECT_EQ(format_summary("typo.ref", "typo.cif", 2, 1, 2),
            "refcif: typo.ref: 2 blocks, 2 refused -> typo.cif, 1 warning");
}

}  // namespace
}  // namespace refcif
