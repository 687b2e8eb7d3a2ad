#include "run/conversion_run.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_version.hpp"
#include "records/memory_files.hpp"
#include "support/line_ends.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

// A good block, which gives no line on the error stream wherever it stands.
constexpr std::string_view GOOD =
    "Good block\nNa Cl\n5.6402 5.6402 5.6402 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.01\n";
// The same without its atom line, which is said.
constexpr std::string_view NO_ATOMS =
    "Good block\nNa Cl\n5.6402 5.6402 5.6402 90 90 90\nF m -3 m\n";
// What ends every block of -x: the program that wrote it.
const std::string AUDIT_LINE =
    "_audit_creation_method   '" + std::string(program_version()) + "'\r\n";

struct Converted {
  std::uint32_t status;
  std::string errors;  // the input's path written as F
  std::string cif;
};

// The three ways of a run: records written one by one, collected (-B), or files in memory.
enum class Way { written, collected, in_memory };

// Converts `input` as x.ref in a fresh directory, the .cif replaced and the echo kept quiet.
Converted convert_one_way(std::string_view input, bool keep_going, bool explicit_symmetry, Way way,
                          std::string& err) {
  const test_support::ScratchDir scratch;
  const std::string base = scratch.file("x");
  MemoryFiles files;
  if (way == Way::in_memory) {
    files.files.push_back({base + ".ref", std::string(input)});
    use_memory_files(&files);
  } else {
    test_support::write_file(base + ".ref", input);
  }
  RunRequest request;
  request.base_name = base;
  request.overwrite = OverwritePolicy::replace;
  request.quiet = true;
  request.keep_going = keep_going;
  request.explicit_symmetry = explicit_symmetry;
  request.buffered = way == Way::collected;
  testing::internal::CaptureStderr();
  const std::uint32_t status = std::make_unique<ConversionRun>()->run(request);
  std::string errors = testing::internal::GetCapturedStderr();
  std::string cif;
  if (way == Way::in_memory) {
    use_memory_files(nullptr);
    EXPECT_EQ(errors, "") << "a run on files in memory wrote to the error stream";
    EXPECT_EQ(files.console_output, "") << "a quiet run wrote to the console";
    errors = files.errors;
    cif = files.find(base + ".cif") != nullptr ? files.find(base + ".cif")->bytes : "";
    err = files.find(base + ".err") != nullptr ? files.find(base + ".err")->bytes : "";
  } else {
    cif = test_support::read_file(base + ".cif");
    err = test_support::read_file(base + ".err");
  }
  for (const auto& [path, shown] : {std::pair{base + ".ref", "F"}, std::pair{base + ".cif", "C"}}) {
    for (std::size_t at = errors.find(path); at != std::string::npos; at = errors.find(path, at))
      errors.replace(at, path.size(), shown);
  }
  const std::string path = base + ".ref";
  for (std::size_t at = cif.find(path); at != std::string::npos; at = cif.find(path, at)) {
    cif.replace(at, path.size(), "F");
  }
  return {status, errors, cif};
}

// The run as written record by record; collected and in memory, it must give the same bytes.
Converted convert(std::string_view input, bool keep_going = false, bool explicit_symmetry = false) {
  std::string err;
  const Converted written =
      convert_one_way(input, keep_going, explicit_symmetry, Way::written, err);
  for (const Way way : {Way::collected, Way::in_memory}) {
    std::string other_err;
    const Converted other = convert_one_way(input, keep_going, explicit_symmetry, way, other_err);
    const char* const name = way == Way::collected ? "collected (-B)" : "in memory";
    EXPECT_EQ(other.status, written.status) << name;
    EXPECT_EQ(other.errors, written.errors) << name;
    EXPECT_EQ(other.cif, written.cif) << name;
    EXPECT_EQ(other_err, err) << name;
  }
  return written;
}

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> errors;
  std::uint32_t status;
};

// Each case runs with both line ends: the columns count bytes of the line, which a CR at its end
// does not change.
void expect_runs(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string expected;
    for (const std::string& line : c.errors) expected += line + "\n";
    for (const bool crlf : {false, true}) {
      const Converted run = convert(crlf ? test_support::with_crlf(c.input) : c.input);
      EXPECT_EQ(run.errors, expected) << c.name << (crlf ? " (CR LF)" : "");
      EXPECT_EQ(run.status, c.status) << c.name << (crlf ? " (CR LF)" : "");
    }
  }
}

constexpr std::uint32_t S59 = 3221225472u + 59;
constexpr std::uint32_t S64 = 3221225472u + 64;
constexpr std::uint32_t S24 = 3221225472u + 24;
const std::string R59 = "refcif: severe (59): list-directed I/O syntax error, unit 25, file F";
const std::string R64 = "refcif: severe (64): input conversion error, unit 25, file F";
const std::string R24 = "refcif: severe (24): end-of-file during read, unit 25, file F";
// The line after a report that ended the run with a note in the CIF.
std::string ended_after(int blocks) {
  return "refcif: C: the conversion ended after " + std::to_string(blocks) +
         (blocks == 1 ? " complete block" : " complete blocks");
}

TEST(ConversionRun, BrokenInputsSayWhere) {
  const std::string good(GOOD);
  expect_runs({
      {"a letter O for a zero",
       good + "\nTypo block\nC\n5.64 5.64 5.64 90 90 9O\nP 1\n",
       {R59,
        "refcif: F:9:22: '9O' is not a number, in the cell numbers of block 2 "
        "(data_new7000002, \"Typo block\")",
        ended_after(1)},
       S59},
      {"beyond single precision",
       "T\nC\n1E39 1 1 90 90 90\n",
       {R64,
        "refcif: F:3:1: '1E39' is beyond the single-precision range, in the cell numbers "
        "of block 1 (data_new7000001, \"T\")",
        ended_after(0)},
       S64},
      {"two points",
       "T\nC\n5 5 5 90.0.0 90 90\n",
       {R59,
        "refcif: F:3:7: '90.0.0' is not a number, in the cell numbers of block 1 "
        "(data_new7000001, \"T\")",
        ended_after(0)},
       S59},
      {"a standard uncertainty",
       "T\nC\n5.6402(3) 5.6402(3) 5.6402(3) 90 90 90\n",
       {R59,
        "refcif: F:3:1: '5.6402(3)' is not a number, in the cell numbers of block 1 "
        "(data_new7000001, \"T\")",
        ended_after(0)},
       S59},
      {"signs out of the form",
       "T\nC\n1 2 1-2-3 90 90 90\n",
       {R64,
        "refcif: F:3:5: '1-2-3' is not a number, in the cell numbers of block 1 "
        "(data_new7000001, \"T\")",
        ended_after(0)},
       S64},
      {"a quoted text",
       "T\nC\n1 2 3 'ninety' 90 90\n",
       {R64,
        "refcif: F:3:7: ''ninety'' is a quoted text, not a number, in the cell numbers of "
        "block 1 (data_new7000001, \"T\")",
        ended_after(0)},
       S64},
      {"a repeat count of zero",
       "T\nC\n0*5 90 90 90\n",
       {R59,
        "refcif: F:3:1: '0*5' is not a number, in the cell numbers of block 1 "
        "(data_new7000001, \"T\")",
        ended_after(0)},
       S59},
      {"a long item and a long title, cut",
       "A title of more than forty characters, cut\nC\n1 2 3 90 90 9" + std::string(50, 'x') + "\n",
       {R59,
        "refcif: F:3:13: '9xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not a number, "
        "in the cell numbers of block 1 (data_new7000001, \"A title of more than forty "
        "characters, c...\")",
        ended_after(0)},
       S59},
      {"a pair that goes on over the next line",
       "T\nC\n(1,\n2x) 2 3 90 90 90\n",
       {R59,
        "refcif: F:3:1: '(1, 2x)' is not a number, in the cell numbers of block 1 "
        "(data_new7000001, \"T\")",
        ended_after(0)},
       S59},
      {"the space group read as the sixth number",
       "T\nC\n1 2 3 90 90\nP 21/c\n",
       {R59,
        "refcif: F:4:1: 'P' is not a number, in the cell numbers of block 1 "
        "(data_new7000001, \"T\")",
        ended_after(0)},
       S59},
      {"the file ends after the title",
       good + "\nOnly a title\n",
       {R24,
        "refcif: F:7: the file ends at the formula line of block 2 (data_new7000002, "
        "\"Only a title\")",
        ended_after(1)},
       S24},
      {"the file ends after the formula",
       "T\nC\n",
       {R24, "refcif: F:2: the file ends in the cell numbers of block 1 (data_new7000001, \"T\")",
        ended_after(0)},
       S24},
      {"the file ends inside the cell numbers",
       "T\nC\n1 2 3\n\n",
       {R24, "refcif: F:4: the file ends in the cell numbers of block 1 (data_new7000001, \"T\")",
        ended_after(0)},
       S24},
      {"the file ends after the cell numbers",
       "T\nC\n1 2 3 90 90 90\n",
       {R24,
        "refcif: F:3: the file ends at the space-group line of block 1 (data_new7000001, "
        "\"T\")",
        ended_after(0)},
       S24},
      {"the file ends after the space group: the block is complete", good, {}, RUN_OK},
  });
}

TEST(ConversionRun, CertainlyWrongCellsWarnAndConvert) {
  const std::string good(GOOD);
  const auto warning = [](std::string_view at, std::string_view text) {
    return "refcif: F:" + std::string(at) + ": warning: " + std::string(text) +
           " (data_new7000001)";
  };
  const std::string volume_zero = "the cell volume is 0.00";
  expect_runs({
      {"five numbers and a space group beginning with F",
       "T\nC\n5.64 5.64 5.64 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.01\n\n" + good,
       {warning("4:1", "gamma was read from the truth value 'F', as 0: a cell number is missing"),
        warning("4:3", "'m -3 m' after the sixth cell number is not read"),
        warning("4:1", "cell angle gamma = 0 is not between 0 and 180"),
        warning("3:1", volume_zero),
        // The atom line after it is then read as the space-group line.
        warning("5:1",
                "space-group line reads as an atom row: the space-group line seems to be "
                "missing"),
        warning("5:1", "no atom line follows the space-group line: the block has no atoms")},
       RUN_WITH_WARNINGS},
      {"a truth value written out",
       "T\nC\n5 5 5 90 .TRUE. 90\nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:10",
                "beta was read from the truth value '.TRUE.', as -1: a cell number is "
                "missing"),
        warning("3:10", "cell angle beta = -1 is not between 0 and 180")},
       RUN_WITH_WARNINGS},
      {"decimal commas",
       "T\nC\n5,64 5,64 5,64 90 90 90\nF m -3 m\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:1", "cell numbers with decimal commas: '5,64' is read as 5 and 64; write 5.64")},
       RUN_WITH_WARNINGS},
      {"a seventh number",
       "T\nC\n5 5 5 90 90 90 7 \nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:16", "'7' after the sixth cell number is not read")},
       RUN_WITH_WARNINGS},
      {"a slash after three numbers in the first block",
       "T\nC\n3 4 5 /\nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:7", "cell angle alpha = 0 is not between 0 and 180"),
        warning("3:7", "cell angle beta = 0 is not between 0 and 180"),
        warning("3:7", "cell angle gamma = 0 is not between 0 and 180"),
        warning("3:1", volume_zero)},
       RUN_WITH_WARNINGS},
      {"angles of 200 and -90",
       "T\nC\n5 5 5 200 -90 90\nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:7", "cell angle alpha = 200 is not between 0 and 180"),
        warning("3:11", "cell angle beta = -90 is not between 0 and 180")},
       RUN_WITH_WARNINGS},
      {"a length of 0",
       "T\nC\n5 0 5 90 90 90\nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:3", "cell length b = 0 is not above 0"), warning("3:1", volume_zero)},
       RUN_WITH_WARNINGS},
      {"a negative length, in a pair that goes on over the next line",
       "T\nC\n(-1,\n2) 2 3 90 90 90\nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:1", "cell length a = -1 is not above 0")},
       RUN_WITH_WARNINGS},
      {"a volume too small to show",
       "T\nC\n0.01 0.01 0.01 90 90 90\nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {warning("3:1", volume_zero)},
       RUN_WITH_WARNINGS},
      {"no real volume: the report, and where the cell numbers begin",
       "T\nC\n\n1 1 1\n30 60 90\nP 1\nC1 1 a 0 0 0 1 0.01\n\n" + good,
       {"refcif: sqrt: domain error (6201): cell of data_new7000001 has no real volume",
        "refcif: F:4:1: the angles 30, 60 and 90 give no real volume, in the cell numbers of "
        "block 1 (data_new7000001, \"T\")"},
       RUN_WITH_WARNINGS},
      {"good cells: separators after the sixth number, repeats, two lines",
       "T\nC\n5 5 5 90 90 90,\nP 1\nC1 1 a 0 0 0 1 0.01\n\nU\nC\n5 5 5 90 90 90 / a "
       "comment\nP 1\nC1 1 a 0 0 0 1 0.01\n\nV\nC\n3*5 3*90\nP 1\nC1 1 a 0 0 0 1 0.01\n\nW\nC\n5 "
       "5 5\n 90 90 90\t \nP 1\nC1 1 a 0 0 0 1 0.01\n",
       {},
       RUN_OK},
  });
}

// After a refused cell number the block is given up and the next one converted.
TEST(ConversionRun, KeepGoingAfterARefusedCellNumber) {
  const std::string input = std::string(GOOD) +
                            "\nFirst typo\nC\n1 2 3 9O 90 90\nP 1\nC1 1 a 0 0 0 1 "
                            "0.01\n\n" +
                            std::string(GOOD) + "\nSecond typo\nC\n1E39 2 3 90 90 90\n\n" +
                            std::string(GOOD);
  const Converted run = convert(input, true);
  EXPECT_EQ(run.errors,
            R59 +
                "\nrefcif: F:9:7: '9O' is not a number, in the cell numbers of block 2 "
                "(data_new7000002, \"First typo\")\n" +
                R64 +
                "\nrefcif: F:21:1: '1E39' is beyond the single-precision range, in the cell "
                "numbers of block 4 (data_new7000004, \"Second typo\")\n"
                "refcif: F: 2 of 5 blocks failed\n");
  EXPECT_EQ(run.status, S59);  // the first report's
  // What was written of a failed block stays, with a comment that says why it stops there.
  EXPECT_NE(run.cif.find("_chemical_formula_sum   'C'\r\n# refcif: block not converted: F:9:7: "
                         "'9O' is not a number\r\ndata_new7000003\r\n"),
            std::string::npos);
  EXPECT_NE(run.cif.find("_chemical_formula_sum   'C'\r\n# refcif: block not converted: F:21:1: "
                         "'1E39' is beyond the single-precision range\r\ndata_new7000005\r\n"),
            std::string::npos);
  EXPECT_EQ(run.cif.find("C1 1 a"), std::string::npos);
  EXPECT_NE(run.cif.find("data_new7000005"), std::string::npos);

  // The end of the file still ends the run, and is counted as a failed block.
  const Converted ended = convert("T\nC\nx\n\nU\nC\n1 2\n", true);
  EXPECT_EQ(ended.errors,
            R59 +
                "\nrefcif: F:3:1: 'x' is not a number, in the cell numbers of block 1 "
                "(data_new7000001, \"T\")\n" +
                R24 +
                "\nrefcif: F:7: the file ends in the cell numbers of block 2 "
                "(data_new7000002, \"U\")\n" +
                ended_after(0) + "\nrefcif: F: 2 of 2 blocks failed\n");
  EXPECT_EQ(ended.status, S59);

  // The closing line counts one failed block as well as many, the plural taken from the blocks.
  for (const auto& [blocks, closing] : {std::pair{1, "refcif: F: 1 of 1 block failed\n"},
                                        std::pair{3, "refcif: F: 1 of 3 blocks failed\n"}}) {
    std::string one_typo = "Typo\nC\n1 2 3 9O 90 90\nP 1\n";
    for (int i = 1; i < blocks; ++i) one_typo += "\n" + std::string(GOOD);
    const Converted one = convert(one_typo, true);
    EXPECT_TRUE(one.errors.ends_with("(data_new7000001, \"Typo\")\n" + std::string(closing)))
        << one.errors;
  }

  // Without -k the first report ends the run.
  const Converted stopped = convert(input, false);
  EXPECT_EQ(stopped.status, S59);
  EXPECT_EQ(stopped.cif.find("data_new7000003"), std::string::npos);
}

// With -x, an atom line's element warning comes as the line is read; its site warning too when
// the symbol names its setting, else it waits for the setting, 32 lines at most, and one line
// counts the rest; the warnings about the whole block come last.
TEST(ConversionRun, ExplicitSymmetryWarningsKeepTheirLines) {
  const std::string W = "refcif: F:";
  // Diamond with C at 0 0 0 and multiplicity 4: 8 under origin 1, 16 under origin 2. The lines
  // share one site, each with a small part of it.
  std::string two_origins = "Diamond typed wrong\nC\n3.56679 3.56679 3.56679 90 90 90\nF d -3 m\n";
  std::string expected;
  for (int i = 1; i <= 35; ++i) {
    two_origins += (i == 2 ? "Xx" : "C") + std::to_string(i) + " 4 a 0 0 0 0.02 0.01\n";
  }
  expected += W +
              "6:1: warning: no element symbol begins the label 'Xx2': its type symbol is ? "
              "(data_new7000001)\n";
  expected += W +
              "4:1: warning: no setting of 'F d -3 m' fits the sites: F d -3 m:1 is written "
              "(data_new7000001)\n";
  for (int i = 1; i <= 32; ++i) {
    expected += W + std::to_string(4 + i) + ":1: warning: " + (i == 2 ? "Xx" : "C") +
                std::to_string(i) +
                " has multiplicity 4, its position gives 8 under F d -3 m:1 "
                "(data_new7000001)\n";
  }
  expected += W +
              "37:1: warning: 3 more atom lines have a multiplicity their position does not "
              "give under F d -3 m:1 (data_new7000001)\n";
  // The same under a symbol that names origin 2: each line is told as it is read.
  const std::string named =
      "\nNamed origin\nC\n3.56679 3.56679 3.56679 90 90 90\nF d -3 m :2\nC1 4 a 0 0 0 1 0.01\n"
      "Xx1 8 a 0.125 0.125 0.125 1 0.01\nC2 4 a 0 0 0 1 0.01";
  expected += W +
              "45:1: warning: C1 has multiplicity 4, its position gives 16 under F d -3 m:2 "
              "(data_new7000002)\n";
  expected += W +
              "46:1: warning: no element symbol begins the label 'Xx1': its type symbol is ? "
              "(data_new7000002)\n";
  expected += W +
              "47:1: warning: C2 has multiplicity 4, its position gives 16 under F d -3 m:2 "
              "(data_new7000002)\n";
  expected +=
      W + "47:1: warning: C1 and C2 are 0.00 \u00C5 apart (C2 at x,y,z) (data_new7000002)\n";
  const Converted run = convert(two_origins + named, false, true);
  EXPECT_EQ(run.errors, expected);
  EXPECT_EQ(run.status, RUN_WITH_WARNINGS);
  // A block that ends with the file, without a blank line, still gets its symmetry.
  EXPECT_NE(run.cif.find(
                "C2 4 a 0 0 0 1 0.01 C 0.01 Uiso\r\n_space_group_name_H-M_alt   'F d -3 m:2'\r\n"),
            std::string::npos);
  EXPECT_TRUE(run.cif.ends_with("'y+1/4,z+3/4,-x+1/2'\r\n" + std::string(AUDIT_LINE) +
                                "loop_\r\n_atom_type_symbol\r\nC\r\n"))
      << run.cif.substr(run.cif.size() - 120);

  // A block without atoms gets the lines right after its space-group line; a good block no
  // warning.
  const Converted empty =
      convert(std::string(NO_ATOMS) + "\n" + std::string(NO_ATOMS), false, true);
  EXPECT_EQ(empty.errors,
            W +
                "4:1: warning: no atom line follows the space-group line: the block has no atoms "
                "(data_new7000001)\n" +
                W +
                "9:1: warning: no atom line follows the space-group line: the block has no atoms "
                "(data_new7000002)\n");
  EXPECT_EQ(empty.status, RUN_WITH_WARNINGS);
  EXPECT_NE(empty.cif.find("'F m -3 m'\r\n_space_group_name_H-M_alt   'F m -3 m'\r\n"
                           "_symmetry_Int_Tables_number 225\r\n"),
            std::string::npos);
  EXPECT_TRUE(empty.cif.ends_with("'y+1/2,z+1/2,-x'\r\n" + std::string(AUDIT_LINE)))
      << empty.cif.substr(empty.cif.size() - 80);
}

// Atom lines longer than the copier's chunk: a field that needs quotes, a byte that is not UTF-8
// and a control character, each placed across the chunk boundary, come out as in a short line.
TEST(ConversionRun, AtomLinesStreamedAcrossChunks) {
  constexpr std::size_t CHUNK = AtomLineCopier::CHUNK;
  const std::string head = "Na1 4 a 0 0 0 1";
  struct LongLine {
    const char* name;
    std::string tail;     // the eighth field, after blanks up to the boundary
    std::string written;  // its value in the row
    std::vector<std::string> warnings;
  };
  const std::vector<LongLine> lines = {
      {"quote",
       "'0.01",
       "''0.01'",
       {"refcif: F:6:1: warning: atom line field 8 cannot stand bare in a CIF loop; written "
        "quoted (data_new7000001)"}},
      {"Windows-1252",
       "0.0\xE9",
       "'0.0\xC3\xA9'",
       {"refcif: F:6:1: warning: atom line field 8 cannot stand bare in a CIF loop; written "
        "quoted (data_new7000001)",
        "refcif: F:6:1: warning: line is not UTF-8; read as Windows-1252 (data_new7000001)"}},
      {"control",
       "0.0\f1",
       "'0.0\xEF\xBF\xBD"
       "1'",
       {"refcif: F:6:1: warning: atom line field 8 cannot stand bare in a CIF loop; written "
        "quoted (data_new7000001)",
        "refcif: F:6:1: warning: atom line holds a control character; written as U+FFFD "
        "(data_new7000001)"}},
  };
  for (const LongLine& line : lines) {
    for (const std::size_t before : {std::size_t{1}, std::size_t{3}, line.tail.size() - 1}) {
      const std::string blanks(CHUNK - head.size() - before, ' ');
      const Converted run = convert(std::string(GOOD) + head + blanks + line.tail + "\n");
      const std::string label = std::string(line.name) + ", " + std::to_string(before);
      EXPECT_NE(run.cif.find(head + blanks + line.written + "\r\n"), std::string::npos) << label;
      std::string expected;
      for (const std::string& warning : line.warnings) expected += warning + "\n";
      EXPECT_EQ(run.errors, expected) << label;
      EXPECT_EQ(run.status, 3u) << label;
    }
  }
}

// A line of blanks and tabs longer than a chunk still ends a block; a byte-order mark before the
// first title is dropped.
TEST(ConversionRun, LongBlankLinesAndTheByteOrderMark) {
  std::string blank_line;
  while (blank_line.size() < 2 * AtomLineCopier::CHUNK + 5) blank_line += " \t";
  const Converted run = convert("\xEF\xBB\xBF" + std::string(GOOD) + "Na1 4 a 0 0 0 1 0.01\n" +
                                blank_line + "\n" + std::string(GOOD));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.cif.find("\xEF\xBB\xBF"), std::string::npos);
  EXPECT_NE(run.cif.find(";\r\nGood block\r\n;"), std::string::npos);
  EXPECT_NE(run.cif.find("data_new7000002"), std::string::npos);
}

// With -x the displacement column ends every row the same way, whichever copy writes it: the
// short plain lines copied many at a time, a plain line too long for that, a line to decode, a
// line with more fields, a line of seven, and a line whose eighth field lies past the first
// 16 KiB the copy holds of it.
TEST(ConversionRun, DisplacementColumnOnEveryRowRoute) {
  const std::string long_field(20000, 'e');
  const std::string block =
      "Routes\nNa\n5 5 5 90 90 90\nP 1\n"
      "Na1 1 a 0 0 0 1 0.01(2)\n"
      "Na2 1 a 0 0 0 1 0.01(2)\n"
      "Na3 1 a 0 0 0 1 0.01(2)\n"
      "Na4 1 a 0 0 0 1 0.01(2)" +
      std::string(70, ' ') +
      "\n"
      "Na5\xE9 1 a 0 0 0 1 0.01(2)\n"
      "Na6 1 a 0 0 0 1 0.01(2) extra words\n"
      "Na7 1 a 0 0 0 1\n"
      "Na8 1 a 0 0 0 1 0.01(2)\n"
      "Na9 1 " +
      long_field + " 0 0 0 1 0.01(2)\n";
  const Converted run = convert(block, false, true);
  EXPECT_NE(run.cif.find("_atom_site_type_symbol\r\n_atom_site_U_iso_or_equiv\r\n"
                         "_atom_site_adp_type\r\nNa1 "),
            std::string::npos);
  for (const char* row :
       {"Na1 1 a 0 0 0 1 0.01(2) Na 0.01(2) Uiso\r\n",
        "Na2 1 a 0 0 0 1 0.01(2) Na 0.01(2) Uiso\r\n",
        "Na3 1 a 0 0 0 1 0.01(2) Na 0.01(2) Uiso\r\n",
        "Na4 1 a 0 0 0 1 0.01(2) Na 0.01(2) Uiso\r\n",
        "'Na5\xC3\xA9' 1 a 0 0 0 1 0.01(2) Na 0.01(2) Uiso\r\n",
        "Na6 1 a 0 0 0 1 0.01(2) Na 0.01(2) Uiso # extra words\r\n",
        "Na7 1 a 0 0 0 1 ? Na ? Uiso\r\n", "Na8 1 a 0 0 0 1 0.01(2) Na 0.01(2) Uiso\r\n"}) {
    EXPECT_NE(run.cif.find(row), std::string::npos) << row;
  }
  EXPECT_NE(run.cif.find("Na9 1 '" + long_field + "' 0 0 0 1 0.01(2) Na 0.01(2) Uiso\r\n"),
            std::string::npos);
}

// A block larger than the input's buffer: its first pass reads past what the buffer still holds,
// and the second reads the file again. Its first 64 KiB alone would say U; all its lines say B.
TEST(ConversionRun, DisplacementOfABlockLongerThanTheBuffer) {
  std::string input = "Long\nO\n100 100 100 90 90 90\nP 1\n";
  std::string rows;
  for (int i = 0; i < 7000; ++i) {
    // Each site on its own point of a grid 4 A apart.
    const std::string position = "0." + std::to_string(10 + i % 20 * 4) + " 0." +
                                 std::to_string(10 + i / 20 % 20 * 4) + " 0." +
                                 std::to_string(10 + i / 400 * 4);
    const std::string line =
        "O" + std::to_string(i) + " 1 a " + position + " 1 " + (i < 3000 ? "0.01" : "0.8");
    input += line + "\n";
    rows += line + " O " + (i < 3000 ? "0.01" : "0.8") + " Biso\r\n";
  }
  input += "\nNext\nO\n5 5 5 90 90 90\nP 1\nO1 1 a 0 0 0 1 0.02\n";
  const Converted run = convert(input, false, true);
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.cif.find("_atom_site_B_iso_or_equiv\r\n_atom_site_adp_type\r\n" + rows +
                         "_space_group_name_H-M_alt"),
            std::string::npos);
  EXPECT_NE(run.cif.find("_atom_site_U_iso_or_equiv\r\n_atom_site_adp_type\r\n"
                         "O1 1 a 0 0 0 1 0.02 O 0.02 Uiso\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace refcif

namespace refcif {
namespace {

// Runs of short plain atom lines are made many rows at a time, straight into the collected
// records with -B: every row comes out, in order, as record by record.
TEST(ConversionRun, RunsOfShortAtomLinesComeOutWhole) {
  std::string input(GOOD);
  for (int i = 0; i < 3000; ++i)
    input += "O" + std::to_string(i) + " 4 f 0.30478 0.30478 0 1 0.0060\n";
  input += "\n" + std::string(GOOD) + "Na1 4 a 0 0 0 1 0.0120\n";
  const Converted run = convert(input);
  EXPECT_EQ(run.status, RUN_OK);
  std::size_t rows = 0;
  for (std::size_t at = run.cif.find("\r\nO"); at != std::string::npos;
       at = run.cif.find("\r\nO", at + 1))
    ++rows;
  EXPECT_EQ(rows, 3000u);
  EXPECT_NE(run.cif.find("O2999 4 f"), std::string::npos);
}

}  // namespace
}  // namespace refcif
