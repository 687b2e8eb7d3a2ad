#include "rows/plain_row.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/fast_paths.hpp"
#include "records/text_unit.hpp"
#include "rows/atom_line_copy.hpp"
#include "rows/atom_line_scan.hpp"
#include "rows/atom_row.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

// Plain lines of eight bare fields: short and long, with blanks and tabs between the fields and
// after the last, and lines that fill or pass the 80th column.
const std::vector<std::string> PLAIN_LINES = {
    "Na1 4 a 0 0 0 1 0.01",
    "Na1\t4\ta\t0\t0\t0\t1\t0.01",
    "  Ca1 4 e 0 0.5 0.25 1 0.01   ",
    "Fe1 8 a 0 0 0 1 0.01\t",
    "Fe1 8 a 0 0 0 1 0.01 \t ",
    "\tFe1 8 a 0 0 0 1 0.01\t\t",
    "Al1 4 f 0.3333 0.6667 0.01234567890123456789 1.00 0.0051",   // 63 bytes
    "Al1 4 f 0.3333 0.6667 0.012345678901234567890 1.00 0.0051",  // 64 bytes
    "Al1 4 f 0.3333 0.6667 0.0123456789012345678901234567890123456 1.00 0.0051",
    std::string(72, 'x') + " 3 a 0 0 0 1 0",  // 86 bytes
    "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004" + std::string(60, ' '),
    "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004" + std::string(45, ' ') + "\t ",
};

// The general writer's row, line end included: the mending writer's for a row without a ninth
// value, the row writer's (AtomRowWriter::write_line) with one.
std::string general_row(std::string_view line, std::string_view ninth) {
  AtomRowWriter writer;
  std::vector<char> out(AtomRowWriter::room_for(line.size()) + AtomRowWriter::FINISH_ROOM);
  const std::string_view kept = plain_row_line(line);
  writer.set_ninth_value(ninth);
  std::size_t size = 0;
  if (ninth.empty()) {
    writer.start();
    size = writer.take(kept, out.data());
    size += writer.finish(out.data() + size);
  } else {
    size = writer.write_line(kept, out.data());
  }
  return std::string(out.data(), size) + std::string(LINE_END);
}

struct FixedNinth final : RowCheck {
  RowEnd row_end(std::string_view, bool, std::uint64_t) override { return {"Na", nullptr, {}}; }
  std::string_view ninth_value(const char*, const ShortLineFields&, std::uint64_t) override {
    return "Na";
  }
};

struct NothingToSay final : CopiedRows {
  void row_copied(const AtomLineResult&) override {}
};

// The rows of every atom line of `input` as the run copies them, with or without a ninth value.
std::string copied_rows(const std::string& input, std::string_view ninth) {
  test_support::ScratchDir scratch;
  TextUnit in(25, input, "in.ref");
  TextUnit out(27);
  connect(out, scratch.file("out.cif"), ConnectMode::write);
  const auto copier = std::make_unique<AtomLineCopier>();
  FixedNinth check;
  NothingToSay copied;
  if (copier->begin(in.reader) == LineOutcome::text) {
    copier->copy_rows(in.reader, out, TextCoding::utf8, ninth.empty() ? nullptr : &check, copied);
  }
  close(out);
  return test_support::read_file(scratch.file("out.cif"));
}

// Each line goes through every route that writes a plain row: alone, as the first line of a run
// of such lines and as a later one (LF and CR LF line ends), with and without the fast paths,
// with and without a ninth value, and the short ones through the run writer in every form. Every
// route gives the general writer's bytes.
TEST(PlainRow, EveryRouteGivesTheGeneralWritersBytes) {
  const Paths saved = chosen_paths;
  for (const std::string& line : PLAIN_LINES) {
    ASSERT_TRUE(scan_atom_line(line).eight_bare_fields()) << line;
    for (const std::string_view ninth : {std::string_view(), std::string_view("Na")}) {
      const std::string want = general_row(line, ninth);
      // The form itself.
      std::vector<char> out(line.size() + 160, '#');
      const std::string_view kept = plain_row_line(line);
      const std::size_t size = ninth.empty() ? write_plain_row(kept, out.data())
                                             : write_plain_row(kept, ninth, out.data());
      EXPECT_EQ(std::string(out.data(), size), want) << '"' << line << '"';
      // The run's routes, over runs longer than the 64 lines of one pass.
      for (const std::string_view line_end : {"\n", "\r\n"}) {
        std::string input;
        for (int k = 0; k < 70; ++k) input += line + std::string(line_end);
        input += "\n" + std::string(300, 'p') + "\n";
        std::string rows;
        for (int k = 0; k < 70; ++k) rows += want;
        for (const Paths paths : {Paths::fast, Paths::plain}) {
          chosen_paths = paths;
          EXPECT_EQ(copied_rows(input, ninth), rows)
              << '"' << line << "\" ninth '" << ninth << "' plain " << (paths == Paths::plain);
        }
        chosen_paths = saved;
        if (!ninth.empty() || line.size() >= 64) continue;
        // The rows of the short lines made many at once, by every form of the byte classes.
        std::vector<char> made(70 * SHORT_ROW_SIZE);
        for (const ByteClassForm form :
             {ByteClassForm::fallback, ByteClassForm::sse2, ByteClassForm::avx2}) {
          if (!form_available(form)) continue;
          const ShortRows got = make_short_plain_rows(input.data(), input.size(), input.size(),
                                                      made.data(), 70, form);
          EXPECT_GT(got.count, 0u) << line;
          EXPECT_EQ(std::string(made.data(), got.count * SHORT_ROW_SIZE),
                    rows.substr(0, got.count * SHORT_ROW_SIZE))
              << '"' << line << "\" form " << static_cast<int>(form);
        }
      }
    }
  }
  chosen_paths = saved;
}

// With a ninth value the row ends at the eighth field: the blanks and tabs after it go, whether
// the line is the first of a run or a later one.
TEST(PlainRow, TheNinthValueFollowsTheEighthField) {
  EXPECT_EQ(general_row("Fe1 8 a 0 0 0 1 0.01\t", "Fe"), "Fe1 8 a 0 0 0 1 0.01 Fe\r\n");
  EXPECT_EQ(general_row("Fe1 8 a 0 0 0 1 0.01 \t ", "Fe"), "Fe1 8 a 0 0 0 1 0.01 Fe\r\n");
  EXPECT_EQ(general_row("Fe1\t8 a 0 0 0 1 0.01", "Fe"), "Fe1\t8 a 0 0 0 1 0.01 Fe\r\n");
}

}  // namespace
}  // namespace refcif
