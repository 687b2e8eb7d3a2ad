#include "common/cif_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace refcif {
namespace {

// A block as the writer lays it out, with both kinds of quoted value, a text field, a comment,
// an empty loop and CR LF line ends.
const std::string GOOD =
    "data_new7000001\r\n"
    "_publ_section_title\r\n"
    ";\r\n"
    "\xC3\x85kermanite; 'quoted' \"too\"\r\n"
    " ;shifted\r\n"
    ";\r\n"
    "_chemical_formula_sum   'Ca2 Mg Si2 O7'\r\n"
    "_cell_length_a          7.8350\r\n"
    "_cell_volume                ?\r\n"
    "_symmetry_space_group_name_H-M   \"P -4 21 m's\"\r\n"
    "_note\r\n"
    ";\r\n"
    "both ' and \" then\r\n"
    ";\r\n"
    "loop_\r\n"
    "_atom_site_label\r\n"
    "_atom_site_occupancy\r\n"
    "'#Ca1' 1 # the rest\r\n"
    "'\xC3\x85' ?   \r\n"
    "data_new7000002\r\n"
    "loop_\r\n"
    "_a\r\n"
    "_b\r\n"
    "data_new7000003\r\n";

// The sample holds near misses that must not be taken for errors: a ";" after a blank does not
// close a text field, a "#" inside quotes starts no comment, and a loop with tags but no rows may
// be followed by the next block.
TEST(CheckCif, PassesWhatTheWriterWrites) {
  const CifProblem problem = check_cif(GOOD);
  EXPECT_FALSE(problem) << problem.what << " at line " << problem.line;
  EXPECT_FALSE(check_cif(""));
  EXPECT_FALSE(check_cif("data_x"));  // the last line may lack its line end
}

TEST(CheckCif, FindsTheFirstProblemAndItsLine) {
  const std::string head = "data_t\nloop_\n_a\n_b\n";
  // The expected line is where the faulty item starts, not where the fault comes to light: a tag
  // without a value is reported on the tag's own line, and an unclosed text field on its opening
  // ";". For loop_ without tags it is the line of whatever came instead. The case with a NUL
  // passes an explicit length, because a string built from the literal alone would stop at the
  // NUL.
  const struct {
    std::string text;
    std::size_t line;
    std::string_view what;
  } cases[] = {
      {head + "x 1\ny\nz 2\n", 6, "a loop row short of values"},
      {head + "x 1\ny\n", 6, "a loop row short of values"},
      {head + "x 1 2\n", 5, "a loop row with more values than its loop has tags"},
      {head + "#x 1\ny 2\n", 0, ""},  // a row turned comment still leaves whole rows
      {head + "x 1\n;y 2\n", 6, "a text field in a loop row, which then spans lines"},
      {head + "x 1\n_c\n", 6, "a tag without a value"},
      {head + "x data_y\n", 5, "a loop row short of values"},
      {head + "x loop_y\n", 5, "a bare value that begins with a reserved word"},
      {head + "x stop_\n", 5, "a bare value that begins with a reserved word"},
      {head + "x [y]\n", 5, "a bare value that begins with a reserved character"},
      {head + "x {y\n", 5, "a bare value that begins with a reserved character"},
      {head + "x $y\n", 5, "a bare value that begins with a reserved character"},
      {head + "x \xC3\x85\n", 5, "a bare value with a character outside ASCII"},
      {head + "x 'y\n", 5, "a quoted value not closed on its line"},
      {head + "x 'y'z\n", 5, "a quoted value not closed on its line"},
      {"data_t\n_a\n;\ntext\n", 3, "a text field that is never closed"},
      {"data_t\n_a\n;\ntext\n;x\n", 5, "text right after the ';' that closes a text field"},
      {"data_t\n_a 'x\xC5'\n", 2, "a line that is not well-formed UTF-8"},
      {"data_t\n_a 'x\ry'\r\n", 2, "a carriage return inside a line"},
      {"data_t\n_a 'x\x0Cy'\n", 2, "a control character"},
      {std::string("data_t\n_a 'x\0y'\n", 15), 2, "a control character"},
      {"data_t\n_a 1 2\n", 2, "a value without a tag"},
      {"data_t\n_a\n_b 1\n", 2, "a tag without a value"},
      {"data_t\n_a\n", 2, "a tag without a value"},
      {"data_t\nloop_\ndata_u\n", 3, "loop_ without tags"},
      {"data_t\nloop_\n1\n", 3, "loop_ without tags"},
      {"_a 1\n", 1, "a tag before the first data block"},
      {"x\ndata_t\n", 1, "a value before the first data block"},
      {"data_\n", 1, "data_ without a block name"},
  };
  for (const auto& c : cases) {
    const CifProblem problem = check_cif(c.text);
    // Messages are compared word for word, so rewording one in the checker means changing it here
    // too.
    EXPECT_EQ(problem.what, c.what) << c.text;
    EXPECT_EQ(problem.line, c.line) << c.text;
  }
}

TEST(CheckCif, RefusesAnyByteOutsideAsciiWhenAskedTo) {
  const CifProblem problem = check_cif(GOOD, {.ascii_only = true});
  EXPECT_EQ(problem.what, "a byte outside ASCII");
  EXPECT_EQ(problem.line, 4u);
  EXPECT_FALSE(check_cif("data_t\n_a '\\%Akermanite'\n", {.ascii_only = true}));
}

}  // namespace
}  // namespace refcif
