#include "records/output_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace refcif {
namespace {

TEST(OutputNames, SplitFilesAreNamedByPlaceAndTitle) {
  struct Case {
    std::int64_t place;
    std::string title;
    std::string file;
  };
  const Case cases[] = {
      {1, "Halite NaCl, rock salt structure", "out/000001-Halite_NaCl_rock_salt_structure.cif"},
      {12, "  (Mg,Fe)2SiO4 -- olivine  ", "out/000012-Mg_Fe_2SiO4_--_olivine.cif"},
      {3, "alpha-Al2O3 v1.2", "out/000003-alpha-Al2O3_v1.2.cif"},
      // Blank, or nothing kept: untitled.
      {4, "", "out/000004-untitled.cif"},
      {5, "   ", "out/000005-untitled.cif"},
      // Latin letters beyond ASCII folded to their base letters, in UTF-8 and in Windows-1252;
      // other characters (Greek, the times sign) are a run like any other.
      {6, "\xC3\x85kermanite", "out/000006-Akermanite.cif"},
      {6, "\xC5kermanite", "out/000006-Akermanite.cif"},
      {6,
       "Gro\xC3\x9F\xC3\xBClar \xC5\x92uvre \xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "out/000006-Grossular_OEuvre_Lodz.cif"},
      {6, "Gro\xDF\xFClar \x8Cuvre \x8A\x9E", "out/000006-Grossular_OEuvre_Sz.cif"},
      // A title that is not UTF-8 as a whole is Windows-1252 throughout, as its line was read.
      {6, "Caf\xE9 \xC3\xA9t\xE9", "out/000006-Cafe_A_te.cif"},
      {6, "\xC3\x86gir\xC3\xAEne \xC3\x97 2", "out/000006-AEgirine_2.cif"},
      {7, "\xCE\xB1\xCE\xB2 / \xCE\xB3", "out/000007-untitled.cif"},
      // Forty bytes at most, cut at a "_" and never inside a word, unless one word is longer.
      {8, std::string(39, 'a') + " b", "out/000008-" + std::string(39, 'a') + ".cif"},
      {8, std::string(40, 'a') + " b", "out/000008-" + std::string(40, 'a') + ".cif"},
      {8, "Halite NaCl rock salt from the Salt Range, Punjab",
       "out/000008-Halite_NaCl_rock_salt_from_the_Salt.cif"},
      {8, "ab " + std::string(60, 'c'), "out/000008-ab.cif"},
      {9, std::string(50, 'x'), "out/000009-" + std::string(40, 'x') + ".cif"},
      // A folded letter counts by its ASCII letters: 38 and "ss" fill the forty.
      {9, std::string(38, 's') + "\xC3\x9F t", "out/000009-" + std::string(40, 's') + ".cif"},
      // Six digits at least.
      {1234567, "t", "out/1234567-t.cif"},
      {999999, "../x", "out/999999-.._x.cif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_file_name("out", c.place, c.title), c.file) << c.title;
  }
}

TEST(OutputNames, UniqueNamesAndOutputFolder) {
  EXPECT_EQ(unique_name_base("minerals"), "minerals");
  EXPECT_EQ(unique_name_base("data/set 1/quartz v2.0-b_c"), "quartz_v2.0-b_c");
  EXPECT_EQ(unique_name_base("\xC3\x85ker"), "__ker");
  EXPECT_EQ(unique_name_base(std::string(45, 'q')), std::string(40, 'q'));

  EXPECT_EQ(output_base("data/quartz", ""), "data/quartz");
  EXPECT_EQ(output_base("data/quartz", "out"), "out/quartz");
  EXPECT_EQ(output_base("quartz", "/tmp/out/"), "/tmp/out/quartz");
  EXPECT_EQ(last_path_component("a/b/c"), "c");
  EXPECT_EQ(last_path_component("c"), "c");
}

}  // namespace
}  // namespace refcif
