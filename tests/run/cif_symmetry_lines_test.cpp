#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cif/cif_block_writer.hpp"
#include "records/text_unit.hpp"
#include "support/scratch_files.hpp"
#include "symmetry/setting_operations.hpp"
#include "symmetry/space_group_setting.hpp"

namespace refcif {
namespace {

// The operation lists as gemmi's Python module gives them: tests/run/derive_symmetry_lines.py.
const std::vector<std::string> F_M_3_M_OPERATIONS = {
    "x,y,z",
    "-y,x,z",
    "-x,-y,z",
    "y,-x,z",
    "x,-y,-z",
    "-y,-x,-z",
    "-x,y,-z",
    "y,x,-z",
    "z,x,y",
    "z,-y,x",
    "z,-x,-y",
    "z,y,-x",
    "-z,x,-y",
    "-z,-y,-x",
    "-z,-x,y",
    "-z,y,x",
    "-x,z,y",
    "y,z,x",
    "x,z,-y",
    "-y,z,-x",
    "-x,-z,-y",
    "y,-z,-x",
    "x,-z,y",
    "-y,-z,x",
    "-x,-y,-z",
    "y,-x,-z",
    "x,y,-z",
    "-y,x,-z",
    "-x,y,z",
    "y,x,z",
    "x,-y,z",
    "-y,-x,z",
    "-z,-x,-y",
    "-z,y,-x",
    "-z,x,y",
    "-z,-y,x",
    "z,-x,y",
    "z,y,x",
    "z,x,-y",
    "z,-y,-x",
    "x,-z,-y",
    "-y,-z,-x",
    "-x,-z,y",
    "y,-z,x",
    "x,z,y",
    "-y,z,x",
    "-x,z,-y",
    "y,z,-x",
    "x,y+1/2,z+1/2",
    "-y,x+1/2,z+1/2",
    "-x,-y+1/2,z+1/2",
    "y,-x+1/2,z+1/2",
    "x,-y+1/2,-z+1/2",
    "-y,-x+1/2,-z+1/2",
    "-x,y+1/2,-z+1/2",
    "y,x+1/2,-z+1/2",
    "z,x+1/2,y+1/2",
    "z,-y+1/2,x+1/2",
    "z,-x+1/2,-y+1/2",
    "z,y+1/2,-x+1/2",
    "-z,x+1/2,-y+1/2",
    "-z,-y+1/2,-x+1/2",
    "-z,-x+1/2,y+1/2",
    "-z,y+1/2,x+1/2",
    "-x,z+1/2,y+1/2",
    "y,z+1/2,x+1/2",
    "x,z+1/2,-y+1/2",
    "-y,z+1/2,-x+1/2",
    "-x,-z+1/2,-y+1/2",
    "y,-z+1/2,-x+1/2",
    "x,-z+1/2,y+1/2",
    "-y,-z+1/2,x+1/2",
    "-x,-y+1/2,-z+1/2",
    "y,-x+1/2,-z+1/2",
    "x,y+1/2,-z+1/2",
    "-y,x+1/2,-z+1/2",
    "-x,y+1/2,z+1/2",
    "y,x+1/2,z+1/2",
    "x,-y+1/2,z+1/2",
    "-y,-x+1/2,z+1/2",
    "-z,-x+1/2,-y+1/2",
    "-z,y+1/2,-x+1/2",
    "-z,x+1/2,y+1/2",
    "-z,-y+1/2,x+1/2",
    "z,-x+1/2,y+1/2",
    "z,y+1/2,x+1/2",
    "z,x+1/2,-y+1/2",
    "z,-y+1/2,-x+1/2",
    "x,-z+1/2,-y+1/2",
    "-y,-z+1/2,-x+1/2",
    "-x,-z+1/2,y+1/2",
    "y,-z+1/2,x+1/2",
    "x,z+1/2,y+1/2",
    "-y,z+1/2,x+1/2",
    "-x,z+1/2,-y+1/2",
    "y,z+1/2,-x+1/2",
    "x+1/2,y,z+1/2",
    "-y+1/2,x,z+1/2",
    "-x+1/2,-y,z+1/2",
    "y+1/2,-x,z+1/2",
    "x+1/2,-y,-z+1/2",
    "-y+1/2,-x,-z+1/2",
    "-x+1/2,y,-z+1/2",
    "y+1/2,x,-z+1/2",
    "z+1/2,x,y+1/2",
    "z+1/2,-y,x+1/2",
    "z+1/2,-x,-y+1/2",
    "z+1/2,y,-x+1/2",
    "-z+1/2,x,-y+1/2",
    "-z+1/2,-y,-x+1/2",
    "-z+1/2,-x,y+1/2",
    "-z+1/2,y,x+1/2",
    "-x+1/2,z,y+1/2",
    "y+1/2,z,x+1/2",
    "x+1/2,z,-y+1/2",
    "-y+1/2,z,-x+1/2",
    "-x+1/2,-z,-y+1/2",
    "y+1/2,-z,-x+1/2",
    "x+1/2,-z,y+1/2",
    "-y+1/2,-z,x+1/2",
    "-x+1/2,-y,-z+1/2",
    "y+1/2,-x,-z+1/2",
    "x+1/2,y,-z+1/2",
    "-y+1/2,x,-z+1/2",
    "-x+1/2,y,z+1/2",
    "y+1/2,x,z+1/2",
    "x+1/2,-y,z+1/2",
    "-y+1/2,-x,z+1/2",
    "-z+1/2,-x,-y+1/2",
    "-z+1/2,y,-x+1/2",
    "-z+1/2,x,y+1/2",
    "-z+1/2,-y,x+1/2",
    "z+1/2,-x,y+1/2",
    "z+1/2,y,x+1/2",
    "z+1/2,x,-y+1/2",
    "z+1/2,-y,-x+1/2",
    "x+1/2,-z,-y+1/2",
    "-y+1/2,-z,-x+1/2",
    "-x+1/2,-z,y+1/2",
    "y+1/2,-z,x+1/2",
    "x+1/2,z,y+1/2",
    "-y+1/2,z,x+1/2",
    "-x+1/2,z,-y+1/2",
    "y+1/2,z,-x+1/2",
    "x+1/2,y+1/2,z",
    "-y+1/2,x+1/2,z",
    "-x+1/2,-y+1/2,z",
    "y+1/2,-x+1/2,z",
    "x+1/2,-y+1/2,-z",
    "-y+1/2,-x+1/2,-z",
    "-x+1/2,y+1/2,-z",
    "y+1/2,x+1/2,-z",
    "z+1/2,x+1/2,y",
    "z+1/2,-y+1/2,x",
    "z+1/2,-x+1/2,-y",
    "z+1/2,y+1/2,-x",
    "-z+1/2,x+1/2,-y",
    "-z+1/2,-y+1/2,-x",
    "-z+1/2,-x+1/2,y",
    "-z+1/2,y+1/2,x",
    "-x+1/2,z+1/2,y",
    "y+1/2,z+1/2,x",
    "x+1/2,z+1/2,-y",
    "-y+1/2,z+1/2,-x",
    "-x+1/2,-z+1/2,-y",
    "y+1/2,-z+1/2,-x",
    "x+1/2,-z+1/2,y",
    "-y+1/2,-z+1/2,x",
    "-x+1/2,-y+1/2,-z",
    "y+1/2,-x+1/2,-z",
    "x+1/2,y+1/2,-z",
    "-y+1/2,x+1/2,-z",
    "-x+1/2,y+1/2,z",
    "y+1/2,x+1/2,z",
    "x+1/2,-y+1/2,z",
    "-y+1/2,-x+1/2,z",
    "-z+1/2,-x+1/2,-y",
    "-z+1/2,y+1/2,-x",
    "-z+1/2,x+1/2,y",
    "-z+1/2,-y+1/2,x",
    "z+1/2,-x+1/2,y",
    "z+1/2,y+1/2,x",
    "z+1/2,x+1/2,-y",
    "z+1/2,-y+1/2,-x",
    "x+1/2,-z+1/2,-y",
    "-y+1/2,-z+1/2,-x",
    "-x+1/2,-z+1/2,y",
    "y+1/2,-z+1/2,x",
    "x+1/2,z+1/2,y",
    "-y+1/2,z+1/2,x",
    "-x+1/2,z+1/2,-y",
    "y+1/2,z+1/2,-x",
};
const std::vector<std::string> C_1_2_C_1_OPERATIONS = {
    "x,y,z",         "-x,y,-z+1/2",         "-x,-y,-z",         "x,-y,z+1/2",
    "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z+1/2", "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z+1/2",
};

std::string records(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class CifSymmetryLinesTest : public testing::Test {
 protected:
  void SetUp() override { connect(unit_, path_, ConnectMode::write); }
  void TearDown() override { close(unit_); }

  std::string written() const { return test_support::read_file(path_); }

  // The lines a block gets for the symbol's first setting.
  void write_setting(std::string_view symbol) {
    const SettingCandidates candidates = find_setting_candidates(symbol);
    ASSERT_GE(candidates.count, 1) << symbol;
    const SpaceGroupSetting setting = candidates.settings[0];
    ASSERT_EQ(load_setting_operations(setting, operations_), OperationsLoad::loaded);
    writer_.write_setting_name_line(setting_name(setting).view());
    writer_.write_int_tables_number_line(setting_number(setting));
    writer_.write_hall_symbol_line(setting_hall(setting));
    std::vector<std::string_view> texts;
    for (int k = 0; k < operations_.count; ++k) texts.push_back(operations_.texts[k].view());
    writer_.write_operations_loop(texts);
  }

  test_support::ScratchDir scratch_;
  std::string path_ = scratch_.file("block.cif");
  TextUnit unit_{27};
  CifBlockWriter writer_{unit_};
  SettingOperations operations_;
};

std::vector<std::string> setting_lines(std::string name, std::string number, std::string hall,
                                       const std::vector<std::string>& operations) {
  std::vector<std::string> lines = {
      "_space_group_name_H-M_alt   '" + name + "'",
      "_symmetry_Int_Tables_number " + number,
      "_symmetry_space_group_name_Hall   '" + hall + "'",
      "loop_",
      "_symmetry_equiv_pos_as_xyz",
  };
  for (const std::string& op : operations) lines.push_back("'" + op + "'");
  return lines;
}

TEST_F(CifSymmetryLinesTest, RockSaltGroupWithEveryCentredOperation) {
  ASSERT_EQ(F_M_3_M_OPERATIONS.size(), 192u);
  write_setting("F m -3 m");
  EXPECT_EQ(written(), records(setting_lines("F m -3 m", "225", "-F 4 2 3", F_M_3_M_OPERATIONS)));
}

TEST_F(CifSymmetryLinesTest, MonoclinicGroupNamedInFull) {
  write_setting("C 2/c");
  EXPECT_EQ(written(), records(setting_lines("C 1 2/c 1", " 15", "-C 2yc", C_1_2_C_1_OPERATIONS)));
}

// The number stands right-justified in four columns; a Hall symbol's double quote needs no
// other delimiter than the apostrophes.
TEST_F(CifSymmetryLinesTest, NameNumberAndHallLines) {
  const struct {
    std::string symbol;
    std::vector<std::string> lines;
  } cases[] = {
      {"P -1",
       {"_space_group_name_H-M_alt   'P -1'", "_symmetry_Int_Tables_number   2",
        "_symmetry_space_group_name_Hall   '-P 1'"}},
      {"R -3 m",
       {"_space_group_name_H-M_alt   'R -3 m:H'", "_symmetry_Int_Tables_number 166",
        "_symmetry_space_group_name_Hall   '-R 3 2\"'"}},
      {"F d -3 m :2",
       {"_space_group_name_H-M_alt   'F d -3 m:2'", "_symmetry_Int_Tables_number 227",
        "_symmetry_space_group_name_Hall   '-F 4vw 2vw 3'"}},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    const SpaceGroupSetting setting = find_setting_candidates(c.symbol).settings[0];
    writer_.write_setting_name_line(setting_name(setting).view());
    writer_.write_int_tables_number_line(setting_number(setting));
    writer_.write_hall_symbol_line(setting_hall(setting));
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  }
  EXPECT_EQ(written(), records(expected));
}

// Short lines are put together whole, with either delimiter; a text that needs a text field and
// a long text take the general way, to the lines they always got.
TEST_F(CifSymmetryLinesTest, LinesOnEitherSideOfTheShortWay) {
  for (int number : {1, 9, 10, 99, 100, 230}) writer_.write_int_tables_number_line(number);
  const std::string long_name(200, 'n');
  for (const std::string& name : {std::string("x' y"), std::string("a' b\" c"), long_name}) {
    writer_.write_setting_name_line(name);
  }
  EXPECT_EQ(written(), records({
                           "_symmetry_Int_Tables_number   1",
                           "_symmetry_Int_Tables_number   9",
                           "_symmetry_Int_Tables_number  10",
                           "_symmetry_Int_Tables_number  99",
                           "_symmetry_Int_Tables_number 100",
                           "_symmetry_Int_Tables_number 230",
                           "_space_group_name_H-M_alt   \"x' y\"",
                           "_space_group_name_H-M_alt",
                           ";",
                           "a' b\" c",
                           ";",
                           "_space_group_name_H-M_alt   '" + long_name + "'",
                       }));
}

TEST_F(CifSymmetryLinesTest, TheTypeSymbolIsTheAtomLoopsNinthTag) {
  writer_.write_atom_loop_header();
  writer_.write_type_symbol_header();
  EXPECT_EQ(written(), records({
                           "loop_",
                           "_atom_site_label",
                           "_atom_site_symmetry_multiplicity",
                           "_atom_site_Wyckoff_symbol",
                           "_atom_site_fract_x",
                           "_atom_site_fract_y",
                           "_atom_site_fract_z",
                           "_atom_site_occupancy",
                           "_atom_site_Uiso_or_Biso",
                           "_atom_site_type_symbol",
                       }));
}

}  // namespace
}  // namespace refcif
