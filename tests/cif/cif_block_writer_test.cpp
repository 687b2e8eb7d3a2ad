#include "cif/cif_block_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "cell/cell_volume.hpp"
#include "records/text_unit.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

// Records as they stand in the file: each followed by CR LF.
std::string records(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

template <std::size_t N>
FixedText<N> fixed(std::string_view text) {
  return FixedText<N>(text);
}

class CifBlockWriterTest : public testing::Test {
 protected:
  void SetUp() override { connect(unit_, path_, ConnectMode::write); }
  void TearDown() override { close(unit_); }

  // Everything written so far; each record goes to the file the moment it is complete.
  std::string written() const { return test_support::read_file(path_); }

  test_support::ScratchDir scratch_;
  std::string path_ = scratch_.file("block.cif");
  TextUnit unit_{27};
  CifBlockWriter writer_{unit_};
};

TEST_F(CifBlockWriterTest, RockSaltBlockByteForByte) {
  const UnitCell cell{5.6402f, 5.6402f, 5.6402f, 90.0f, 90.0f, 90.0f};
  writer_.write_data_line("new7000001");
  writer_.write_title_section(fixed<2000>("NaCl rock salt"));
  writer_.write_formula_sum(fixed<80>("Na Cl"));
  writer_.write_cell_lines(cell);
  writer_.write_volume_line(cell_volume(cell));
  writer_.write_symmetry_line(fixed<80>("F m -3 m"));
  writer_.write_atom_loop_header();
  EXPECT_EQ(written(), records({
                           "data_new7000001",
                           "_publ_section_title",
                           ";",
                           "NaCl rock salt",
                           ";",
                           "_chemical_formula_sum   'Na Cl'",
                           "_cell_length_a          5.6402",
                           "_cell_length_b          5.6402",
                           "_cell_length_c          5.6402",
                           "_cell_angle_alpha     90.000",
                           "_cell_angle_beta      90.000",
                           "_cell_angle_gamma     90.000",
                           "_cell_volume           179.43",
                           "_symmetry_space_group_name_H-M   'F m -3 m'",
                           "loop_",
                           "_atom_site_label",
                           "_atom_site_symmetry_multiplicity",
                           "_atom_site_Wyckoff_symbol",
                           "_atom_site_fract_x",
                           "_atom_site_fract_y",
                           "_atom_site_fract_z",
                           "_atom_site_occupancy",
                           "_atom_site_Uiso_or_Biso",
                       }));
}

TEST_F(CifBlockWriterTest, DataLineTakesTheLabelAsGiven) {
  writer_.write_data_line("new7000001");
  writer_.write_data_line("new10000000");
  writer_.write_data_line("minerals_1");
  EXPECT_EQ(written(), records({"data_new7000001", "data_new10000000", "data_minerals_1"}));
}

struct TitleCase {
  std::string title;
  std::vector<std::string> lines;  // between the two ";" lines
};

TEST_F(CifBlockWriterTest, TitleIsCutIntoEightyCharacterLines) {
  const std::string eighty(80, 'x');
  const std::string semicolon_piece = ";" + std::string(79, 'y');
  const TitleCase cases[] = {
      {"unknown", {"unknown"}},
      {"  leading  blanks kept", {"  leading  blanks kept"}},
      {eighty, {eighty}},
      {eighty + "z", {eighty, "z"}},
      {std::string(2000, 'w'), std::vector<std::string>(25, std::string(80, 'w'))},
      // A piece that would begin with ";" would close the field: it gets a blank in front.
      {";starts with a semicolon", {" ;starts with a semicolon"}},
      {eighty + semicolon_piece, {eighty, " " + semicolon_piece}},
      {eighty + ";", {eighty, " ;"}},
      {"a;b", {"a;b"}},
  };
  std::string expected;
  for (const TitleCase& c : cases) {
    writer_.write_title_section(fixed<2000>(c.title));
    expected += records({"_publ_section_title", ";"});
    for (const std::string& line : c.lines) expected += records({line});
    expected += records({";"});
  }
  EXPECT_EQ(written(), expected);
}

// The Part's own characters written by hand, so that a slip in the tags shows.
constexpr std::string_view FORMULA = "_chemical_formula_sum   ";
constexpr std::string_view SYMMETRY = "_symmetry_space_group_name_H-M   ";

struct QuotedCase {
  bool symmetry;  // else the formula line
  std::string value;
  std::vector<std::string> lines;
};

TEST_F(CifBlockWriterTest, QuotedLinesAreNeverCut) {
  const std::string f(FORMULA);
  const std::string s(SYMMETRY);
  const auto run = [](std::size_t n) {
    std::string value;
    for (std::size_t i = 0; i < n; ++i) value += static_cast<char>('A' + i % 26);
    return value;
  };
  const QuotedCase cases[] = {
      {false, "", {f + "''"}},
      {true, "", {s + "''"}},
      {false, run(54), {f + "'" + run(54) + "'"}},  // 80 characters
      {false, run(55), {f + "'" + run(55) + "'"}},  // 81: closing apostrophe kept
      {false, run(56), {f + "'" + run(56) + "'"}},
      {false, run(80), {f + "'" + run(80) + "'"}},
      {true, run(45), {s + "'" + run(45) + "'"}},
      {true, run(46), {s + "'" + run(46) + "'"}},
      {true, run(47), {s + "'" + run(47) + "'"}},
      {true, "   P 21/c", {s + "'   P 21/c'"}},
      // An apostrophe that is not followed by white space cannot end the value.
      {true, "P 2'/m", {s + "'P 2'/m'"}},
      {true, "P 1'", {s + "'P 1''"}},
      {true, "P -1 a\" b", {s + "'P -1 a\" b'"}},
      // Magnetic groups: apostrophe and blank would end an apostrophe-quoted value.
      {true, "P 2' 2' 2'", {s + "\"P 2' 2' 2'\""}},
      {true, "P 2'\t2", {s + "\"P 2'\t2\""}},
      {true, "P 2' 2\"", {s + "\"P 2' 2\"\""}},
      {false, "Na' Cl", {f + "\"Na' Cl\""}},
      // Both pairs: a text field, whose lines must not begin with ";".
      {true, "P 2' 2\" 2", {"_symmetry_space_group_name_H-M", ";", "P 2' 2\" 2", ";"}},
      {false, ";a' b\" c", {"_chemical_formula_sum", ";", " ;a' b\" c", ";"}},
      {true, "  a' b\"\tc", {"_symmetry_space_group_name_H-M", ";", "  a' b\"\tc", ";"}},
  };
  std::string expected;
  for (const QuotedCase& c : cases) {
    if (c.symmetry) {
      writer_.write_symmetry_line(fixed<80>(c.value));
    } else {
      writer_.write_formula_sum(fixed<80>(c.value));
    }
    for (const std::string& line : c.lines) expected += records({line});
  }
  EXPECT_EQ(written(), expected);
}

TEST(QuoteStyle, ChoosesTheFirstDelimiterThatCannotCloseEarly) {
  EXPECT_EQ(quote_style(""), QuoteStyle::apostrophes);
  EXPECT_EQ(quote_style("'P 1'"), QuoteStyle::apostrophes);
  EXPECT_EQ(quote_style("' "), QuoteStyle::double_quotes);
  EXPECT_EQ(quote_style("\" ' "), QuoteStyle::text_field);
  EXPECT_EQ(quote_style("\"\t'\t"), QuoteStyle::text_field);
  // gemmi ends a quoted value at its delimiter followed by "#" as well.
  EXPECT_EQ(quote_style("P 2'#"), QuoteStyle::double_quotes);
  EXPECT_EQ(quote_style("P 2' \"x\"#2"), QuoteStyle::text_field);
}

TEST_F(CifBlockWriterTest, CellLinesKeepTheirLengths) {
  writer_.write_cell_lines({12345.0f, -0.5f, 0.5f, 1000.0f, -99.999f, 120.0f});
  writer_.write_cell_lines({9999.999f, -999.99996f, -1000.0f, 999.9994f, 0.0f, 90.0001f});
  EXPECT_EQ(written(), records({
                           "_cell_length_a       *********",
                           "_cell_length_b         -0.5000",
                           "_cell_length_c          0.5000",
                           "_cell_angle_alpha    *******",
                           "_cell_angle_beta     -99.999",
                           "_cell_angle_gamma    120.000",
                           "_cell_length_a       9999.9990",
                           "_cell_length_b       -999.9999",
                           "_cell_length_c       *********",
                           "_cell_angle_alpha    999.999",
                           "_cell_angle_beta       0.000",
                           "_cell_angle_gamma     90.000",
                       }));
}

TEST_F(CifBlockWriterTest, VolumeLineShowsUnusualVolumesInItsField) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  writer_.write_volume_line(1000.0f);
  writer_.write_volume_line(-24.0f);
  writer_.write_volume_line(std::numeric_limits<float>::quiet_NaN());
  writer_.write_volume_line(infinity);
  writer_.write_volume_line(-infinity);
  writer_.write_volume_line(1e10f);
  writer_.write_volume_line(std::nullopt);
  EXPECT_EQ(written(), records({
                           "_cell_volume          1000.00",
                           "_cell_volume           -24.00",
                           "_cell_volume      NaN        ",
                           "_cell_volume      Infinity   ",
                           "_cell_volume      -Infinity  ",
                           "_cell_volume     ************",
                           "_cell_volume                ?",
                       }));
}

}  // namespace
}  // namespace refcif
