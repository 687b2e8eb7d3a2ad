#include "records/format_control.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/fatal_report.hpp"
#include "records/layout_check.hpp"
#include "records/record_builder.hpp"
#include "records/text_unit.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

using namespace layout;
using test_support::Ended;
using test_support::run_to_end;

constexpr LayoutElement TAG_LENGTH[] = {A(), F(9, 4)};
constexpr LayoutElement DATA_LINE[] = {A(), A()};
constexpr LayoutElement LINE[] = {A()};
constexpr LayoutElement TITLE[] = {Aw(1, 80)};
constexpr LayoutElement PROMPT[] = {lit(" Enter name of multiple REF (no extension) :"), dollar()};
constexpr LayoutElement ECHO[] = {
    lit(" Chemical formula::"), slash(), group(24), Aw(2), X(), F(6, 2), X(), end_group()};
constexpr LayoutElement SKIP_BETWEEN[] = {A(), X(), A()};
constexpr LayoutElement SKIP_FIRST[] = {X(), A()};
constexpr LayoutElement SKIP_LAST[] = {A(), X()};
constexpr LayoutElement BREAK[] = {A(), slash(), A()};
constexpr LayoutElement LITERAL_THEN_FIELD[] = {lit("x="), A()};
constexpr LayoutElement LITERAL_ONLY[] = {lit("only")};
constexpr LayoutElement LABEL[] = {I(7)};

// The text items of formula entries: 8-character symbols with their counts.
std::vector<OutputItem> entries(std::span<const std::string> symbols, float count) {
  std::vector<OutputItem> items;
  for (const std::string& symbol : symbols) {
    items.push_back(text_item(symbol));
    items.push_back(real_item(count));
  }
  return items;
}

class FormattedRecords : public testing::Test {
 protected:
  void TearDown() override { unit_.reset(); }

  // A fresh unit 27 connected to an empty output file.
  TextUnit& output() {
    unit_.reset();
    std::filesystem::remove(path_);
    unit_ = std::make_unique<TextUnit>(27);
    connect(*unit_, path_, ConnectMode::write);
    return *unit_;
  }

  // A fresh unit 25 reading a file that holds `bytes`.
  TextUnit& input(std::string_view bytes) {
    unit_.reset();
    test_support::write_file(path_, bytes);
    unit_ = std::make_unique<TextUnit>(25);
    connect(*unit_, path_, ConnectMode::read);
    return *unit_;
  }

  std::string written() const { return test_support::read_file(path_); }

  test_support::ScratchDir scratch_;
  std::string path_ = scratch_.file("out.cif");
  std::unique_ptr<TextUnit> unit_;
};

TEST_F(FormattedRecords, WritesExactRecords) {
  const std::string title = "C12 H22 O11 sucrose" + std::string(61, ' ');
  const std::string three[] = {"C       ", "H       ", "O       "};
  std::vector<OutputItem> echo3;
  for (int i = 0; i < 3; ++i) {
    echo3.push_back(text_item(three[i]));
    echo3.push_back(real_item(i == 0 ? 12.0f : i == 1 ? 22.0f : 11.0f));
  }

  struct Case {
    const char* name;
    std::span<const LayoutElement> layout;
    std::vector<OutputItem> items;
    std::string expected;
  };
  const Case cases[] = {
      {"length tag",
       TAG_LENGTH,
       {text_item("_cell_length_a       "), real_item(5.4321f)},
       "_cell_length_a          5.4321\r\n"},
      {"length tag of a half",
       TAG_LENGTH,
       {text_item("_cell_length_b       "), real_item(-0.5f)},
       "_cell_length_b         -0.5000\r\n"},
      {"length too wide",
       TAG_LENGTH,
       {text_item("_cell_length_c       "), real_item(12345.0f)},
       "_cell_length_c       *********\r\n"},
      {"data line",
       DATA_LINE,
       {text_item("data_new"), text_item("7000001")},
       "data_new7000001\r\n"},
      {"trailing blanks written", LINE, {text_item(title)}, title + "\r\n"},
      {"prompt", PROMPT, {}, " Enter name of multiple REF (no extension) :"},
      {"formula echo", ECHO, echo3, " Chemical formula::\r\nC   12.00 H   22.00 O   11.00\r\n"},
      {"formula echo without entries", ECHO, {}, " Chemical formula::\r\n\r\n"},
      {"skip between fields", SKIP_BETWEEN, {text_item("ab"), text_item("cd")}, "ab cd\r\n"},
      {"skip before a field", SKIP_FIRST, {text_item("ab")}, " ab\r\n"},
      {"skip after the last field", SKIP_LAST, {text_item("ab")}, "ab\r\n"},
      {"record break", BREAK, {text_item("ab"), text_item("cd")}, "ab\r\ncd\r\n"},
      {"reversion to the first element",
       LITERAL_THEN_FIELD,
       {text_item("1"), text_item("2")},
       "x=1\r\nx=2\r\n"},
      // The break is carried out before the next field finds no item: an empty record follows.
      {"items run out after a break", BREAK, {text_item("ab")}, "ab\r\n\r\n"},
      {"no field for the items", LITERAL_ONLY, {text_item("ab")}, "only\r\n"},
      {"no items", LINE, {}, "\r\n"},
      {"empty text", LINE, {text_item("")}, "\r\n"},
  };
  for (const Case& c : cases) {
    write_formatted(output(), RecordFormat{c.layout}, c.items);
    EXPECT_EQ(written(), c.expected) << c.name;
  }
}

// The title's characters, one item each, 80 to a record.
TEST_F(FormattedRecords, CharacterItemsFillRecordsOfEighty) {
  struct Case {
    std::size_t characters;
    std::vector<std::size_t> record_lengths;
  };
  const Case cases[] = {
      {0, {0}}, {1, {1}}, {80, {80}}, {81, {80, 1}}, {160, {80, 80}}, {161, {80, 80, 1}},
  };
  for (const Case& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.characters; ++i) text += static_cast<char>('!' + i % 90);
    const OutputItem items[] = {one_item_per_character(text)};
    write_formatted(output(), RecordFormat{TITLE}, items);

    std::string expected;
    std::size_t at = 0;
    for (const std::size_t length : c.record_lengths) {
      expected += text.substr(at, length) + "\r\n";
      at += length;
    }
    EXPECT_EQ(written(), expected) << c.characters << " characters";
  }
}

// Character arrays and single items mix in one list; an empty array stands for no item.
TEST_F(FormattedRecords, CharacterItemsMixWithTextItems) {
  constexpr LayoutElement FOUR[] = {Aw(1, 4)};
  const OutputItem items[] = {one_item_per_character("ab"), one_item_per_character(""),
                              text_item("c"), one_item_per_character("def")};
  write_formatted(output(), RecordFormat{FOUR}, items);
  EXPECT_EQ(written(), "abcd\r\nef\r\n");
}

// A run of characters fills one column per character under A and A1, and is cut where the
// repeat ends, where an edit of another width takes over, and at the record's end.
TEST_F(FormattedRecords, CharacterRunsStopAtTheirEdit) {
  constexpr LayoutElement A_THEN_WIDER[] = {A(3), Aw(2), lit("|"), Aw(1, 2)};
  const OutputItem items[] = {one_item_per_character("abcdefghi")};
  write_formatted(output(), RecordFormat{A_THEN_WIDER}, items);
  EXPECT_EQ(written(), "abc d|ef\r\nghi\r\n");
}

// Only 24 entries fit the echo's record: further ones revert to the repeat group, not to the
// heading.
TEST_F(FormattedRecords, EchoOfManyEntries) {
  std::vector<std::string> symbols;
  for (int i = 0; i < 26; ++i)
    symbols.push_back(std::string(1, static_cast<char>('A' + i)) + "b      ");

  std::string full = " Chemical formula::\r\n";
  for (int i = 0; i < 24; ++i) {
    full += symbols[static_cast<std::size_t>(i)].substr(0, 2) + "   1.50";
    if (i < 23) full += ' ';
  }
  full += "\r\n";
  ASSERT_EQ(full.size(), 21u + 239u + 2u);

  write_formatted(output(), RecordFormat{ECHO}, entries({symbols.data(), 24}, 1.5f));
  EXPECT_EQ(written(), full);

  write_formatted(output(), RecordFormat{ECHO}, entries(symbols, 1.5f));
  EXPECT_EQ(written(), full + "Yb   1.50 Zb   1.50\r\n");
}

// The prompt leaves the line open; the next record follows it on the same line.
TEST_F(FormattedRecords, PromptWritesNoLineEnd) {
  TextUnit& unit = output();
  write_formatted(unit, RecordFormat{PROMPT}, {});
  const OutputItem next[] = {text_item("next")};
  write_formatted(unit, RecordFormat{LINE}, next);
  write_formatted(unit, RecordFormat{LINE}, next);
  EXPECT_EQ(written(), " Enter name of multiple REF (no extension) :next\r\nnext\r\n");
}

TEST_F(FormattedRecords, ConsoleOutputGetsTheSameBytes) {
  TextUnit console(CONSOLE_OUTPUT_UNIT);
  connect_console_output(console);
  const OutputItem items[] = {text_item(" Y")};
  testing::internal::CaptureStdout();
  write_formatted(console, RecordFormat{PROMPT}, {});
  write_formatted(console, RecordFormat{LINE}, items);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Enter name of multiple REF (no extension) : Y\r\n");
}

// Records longer than the builder holds are cut, never written past its end.
TEST_F(FormattedRecords, OverlongRecordStaysInBounds) {
  const std::string text(RECORD_CAPACITY + 300, 'w');
  constexpr LayoutElement MANY[] = {Aw(1, static_cast<int>(RECORD_CAPACITY) + 300)};
  constexpr LayoutElement AFTER_SKIPS[] = {X(static_cast<int>(RECORD_CAPACITY) - 2), A()};
  const OutputItem whole[] = {text_item(text)};
  const OutputItem characters[] = {one_item_per_character(text)};
  const OutputItem short_text[] = {text_item("abcdef")};
  const std::string cut = std::string(RECORD_CAPACITY, 'w') + "\r\n";

  write_formatted(output(), RecordFormat{LINE}, whole);
  EXPECT_EQ(written(), cut);
  write_formatted(output(), RecordFormat{MANY}, characters);
  EXPECT_EQ(written(), cut);
  write_formatted(output(), RecordFormat{AFTER_SKIPS}, short_text);
  EXPECT_EQ(written(), std::string(RECORD_CAPACITY - 2, ' ') + "ab\r\n");
}

// The check made beside each layout when the program is built.
constexpr LayoutElement ZERO_GROUP[] = {group(0), A(), end_group()};
constexpr LayoutElement UNBALANCED[] = {group(2), A()};
constexpr LayoutElement CLOSED_TWICE[] = {A(), end_group()};
constexpr LayoutElement NEGATIVE_DECIMALS[] = {F(5, -1)};
constexpr LayoutElement NO_ROOM_FOR_THE_POINT[] = {F(2, 2)};
constexpr LayoutElement NO_WIDTH[] = {Aw(0)};
constexpr LayoutElement NINE_DEEP[] = {
    group(1),    group(1),    group(1),    group(1),    group(1),    group(1),    group(1),
    group(1),    group(1),    A(),         end_group(), end_group(), end_group(), end_group(),
    end_group(), end_group(), end_group(), end_group(), end_group()};
constexpr ItemKind TEXT = ItemKind::text;
constexpr ItemKind REAL = ItemKind::real;
constexpr ItemKind INTEGER = ItemKind::integer;
// Items that fit: the program's own layouts, and reversion over a layout's items again.
static_assert(edits_fit(TAG_LENGTH, {TEXT, REAL}));
static_assert(edits_fit(ECHO, {TEXT, REAL}, 48));
static_assert(edits_fit(ECHO, {TEXT, REAL}, 52));
static_assert(edits_fit(ECHO, {}, 0));
static_assert(edits_fit(TITLE, {ItemKind::characters}, 2000));
static_assert(edits_fit(LITERAL_THEN_FIELD, {TEXT}, 2));
static_assert(edits_fit(LABEL, {INTEGER}));
static_assert(edits_fit(PROMPT, {}));
// Items an edit cannot take: each would have been a field of asterisks.
static_assert(!edits_fit(TAG_LENGTH, {TEXT, TEXT}));
static_assert(!edits_fit(TAG_LENGTH, {REAL, REAL}));
static_assert(!edits_fit(TAG_LENGTH, {TEXT, INTEGER}));
static_assert(!edits_fit(LABEL, {REAL}));
static_assert(!edits_fit(ECHO, {TEXT, REAL, REAL}, 3));
static_assert(!edits_fit(ECHO, {REAL, TEXT}, 2));
// Items that no edit takes, and layouts that are not well formed.
static_assert(!edits_fit(LITERAL_ONLY, {TEXT}));
static_assert(!edits_fit(PROMPT, {TEXT}));
static_assert(!edits_fit(ZERO_GROUP, {TEXT}));
static_assert(edits_fit(ZERO_GROUP, {}));
static_assert(!edits_fit(UNBALANCED, {TEXT}));
static_assert(!edits_fit(CLOSED_TWICE, {TEXT}));
static_assert(!edits_fit(NEGATIVE_DECIMALS, {REAL}));
static_assert(!edits_fit(NO_ROOM_FOR_THE_POINT, {REAL}));
static_assert(!edits_fit(NO_WIDTH, {TEXT}));
static_assert(!edits_fit(NINE_DEEP, {TEXT}));

TEST_F(FormattedRecords, WriteToUnitConnectedForReadingEndsTheRun) {
  TextUnit& unit = input("kept\n");
  const OutputItem items[] = {text_item("line")};
  const Ended end = run_to_end([&] { write_formatted(unit, RecordFormat{LINE}, items); });
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.status, fatal_status(IoError::write_to_read_only));
  EXPECT_EQ(end.report,
            "refcif: severe (47): write to READONLY file, unit 25, file " + path_ + "\n");
  EXPECT_EQ(written(), "kept\n");
}

}  // namespace
}  // namespace refcif
