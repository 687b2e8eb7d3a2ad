/*
 * Builds records with RecordLine and checks them against format control. Each case carries a
 * layout, the items for it and a function that makes the same record through chained calls. The
 * test first collects the cases, then sends each one down both paths: write_formatted walks the
 * layout on one unit, while the built line is sent to a second unit. The two files are compared
 * byte by byte, so no expected text is spelled out here.
 */
#include "records/record_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "records/format_control.hpp"
#include "records/text_unit.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

using namespace layout;

// Each element has a matching call in the cases: F(9, 4) pairs with fixed(value, 9, 4), Aw(12)
// with text("?", 12), and A() with text given no width. Change both sides together.
constexpr LayoutElement LENGTH[] = {A(), F(9, 4)};
constexpr LayoutElement ANGLE[] = {A(), F(7, 3)};
constexpr LayoutElement VOLUME[] = {A(), F(12, 2)};
constexpr LayoutElement UNKNOWN_VOLUME[] = {A(), Aw(12)};
constexpr LayoutElement QUOTED[] = {A(4)};
// One entry takes 2 + 1 + 6 + 1 = 10 columns, so the full 24 entries make 240.
constexpr LayoutElement ECHO_ENTRIES[] = {group(24), Aw(2), X(), F(6, 2), X(), end_group()};

// A record built field by field must be the record that format control makes of the same
// layout and items, whatever the values: each case is written both ways and compared.
TEST(RecordLine, GivesTheBytesOfTheLayoutWalk) {
  test_support::ScratchDir scratch;
  const std::string walked_path = scratch.file("walked.txt");
  const std::string built_path = scratch.file("built.txt");
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The tag and opening quote take 8 bytes before this text, so the cut falls inside it and the
  // closing quote lies past the capacity.
  const std::string long_text(RECORD_CAPACITY + 100, 'x');

  struct Case {
    std::span<const LayoutElement> layout;
    std::vector<OutputItem> items;
    // Runs after the loops that add the cases have ended, so lambdas made there capture their loop
    // values by copy.
    std::function<void(RecordLine&)> build;
  };
  std::vector<Case> cases;
  // The values cover signed zero, rounding to zero, a subnormal and non-finite numbers. Some
  // overflow only the narrower fields: 1e6 needs 10 columns with two decimals, which fits 12, but
  // 12 columns with four decimals, which does not fit 9.
  for (const float value : {5.6402f, -0.5f, 0.0f, -0.0f, 0.00004f, 99999.99f, 1e6f, -9999.9999f,
                            3e38f, 1e-40f, inf, -inf, nan}) {
    cases.push_back(
        {LENGTH, {text_item("_cell_length_a       "), real_item(value)}, [=](RecordLine& line) {
           line.text("_cell_length_a       ").fixed(value, 9, 4);
         }});
    cases.push_back(
        {ANGLE, {text_item("_cell_angle_beta     "), real_item(value)}, [=](RecordLine& line) {
           line.text("_cell_angle_beta     ").fixed(value, 7, 3);
         }});
    cases.push_back(
        {VOLUME, {text_item("_cell_volume     "), real_item(value)}, [=](RecordLine& line) {
           line.text("_cell_volume     ").fixed(value, 12, 2);
         }});
  }
  cases.push_back({UNKNOWN_VOLUME,
                   {text_item("_cell_volume     "), text_item("?")},
                   [](RecordLine& line) { line.text("_cell_volume     ").text("?", 12); }});
  cases.push_back(
      {QUOTED,
       {text_item("_tag   "), text_item("'"), text_item("F m -3 m"), text_item("'")},
       [](RecordLine& line) { line.text("_tag   ").text("'").text("F m -3 m").text("'"); }});
  // Past the capacity a record is cut.
  cases.push_back(
      {QUOTED,
       {text_item("_tag   "), text_item("'"), text_item(long_text), text_item("'")},
       [&](RecordLine& line) { line.text("_tag   ").text("'").text(long_text).text("'"); }});
  // The echo's entries: none, one with a symbol longer than its field, and the full 24.
  for (const std::size_t n : {0u, 1u, 3u, 24u}) {
    std::vector<OutputItem> items;
    for (std::size_t e = 0; e < n; ++e) {
      items.push_back(text_item(e == 0 ? "Fexx    " : "O       "));
      // 1234.50 needs seven columns in a field of six. Multiples of 0.125 such as 0.375 lie
      // exactly halfway between two-decimal values, so both ways must also round ties alike.
      items.push_back(real_item(e == 1 ? 1234.5f : 0.125f * static_cast<float>(e)));
    }
    cases.push_back({ECHO_ENTRIES, items, [n](RecordLine& line) {
                       for (std::size_t e = 0; e < n; ++e) {
                         line.text(e == 0 ? "Fexx    " : "O       ", 2)
                             .skip(1)
                             .fixed(e == 1 ? 1234.5f : 0.125f * static_cast<float>(e), 6, 2)
                             .skip(1);
                       }
                     }});
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    TextUnit walked(27);
    TextUnit built(28);
    // Connecting for writing empties the file, so each comparison sees the record of its own case
    // only.
    connect(walked, walked_path, ConnectMode::write);
    connect(built, built_path, ConnectMode::write);
    write_formatted(walked, RecordFormat{cases[i].layout}, cases[i].items);
    RecordLine line;
    cases[i].build(line);
    line.send(built);
    close(walked);
    close(built);
    EXPECT_EQ(test_support::read_file(built_path), test_support::read_file(walked_path))
        << "case " << i;
  }
}

}  // namespace
}  // namespace refcif
