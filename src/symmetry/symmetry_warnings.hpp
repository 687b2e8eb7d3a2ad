// The texts of the warnings the symmetry check gives about a block; the warning line around a
// text adds where in the input it stands and which data block it concerns.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "common/text_builder.hpp"
#include "symmetry/space_group_setting.hpp"

namespace refcif {

// Long enough for a whole label or symbol line in any of the texts below; a longer one is cut
// at the capacity.
using WarningText = TextBuilder<256>;
// For the texts that list settings or compositions: room for eighteen settings, or for two
// compositions of thirty elements each.
using LongWarningText = TextBuilder<1024>;

// "Na1 has multiplicity 4, its position gives 8 under F m -3 m"
WarningText site_mismatch_warning(std::string_view label, int multiplicity, int orbit_size,
                                  const SettingName& setting);
// "3 more atom lines have a multiplicity their position does not give under F d -3 m:1"
WarningText more_site_mismatches_warning(int line_count, const SettingName& setting);
// "2 atom lines give no number for their multiplicity or x, y, z: their sites are not checked"
WarningText unchecked_sites_warning(int line_count);
// "no space-group table knows 'X 9': no symmetry operations are written"
WarningText unknown_symbol_warning(std::string_view symbol);
// "no setting of 'F d -3 m' fits the sites: F d -3 m:1 is written"
WarningText no_fitting_setting_warning(std::string_view symbol, const SettingName& written);
// "no element symbol begins the label '1X': its type symbol is ?"
WarningText unknown_element_warning(std::string_view label);
// "no element of the formula begins the label 'Zr1': its type symbol is Zr"
WarningText element_not_in_formula_warning(std::string_view label, std::string_view element);
// "no element of the formula begins the label 'Wat1': its type symbol is O, taken as a water
// molecule's oxygen"
WarningText water_label_warning(std::string_view label);
// "'P 21/c' is group 14, not 15 as its line says: the setting is one of the symbol's"
WarningText symbol_and_number_warning(std::string_view symbol, int symbol_number, int number);
// "no space-group table knows 'P 21/x': the setting is one of group 14"
WarningText unknown_symbol_of_number_warning(std::string_view symbol, int number);
// "the sites and the cell fit I 41/a:1 and I 41/a:2 alike: I 41/a:1 is written ('I 41/a:2' on
// the space-group line names the other)"; `fitting` begins with the setting written. With
// `cell_fits` false: "the sites fit ... alike, the cell none of them: ...".
LongWarningText undecided_setting_warning(std::span<const SettingName> fitting, bool cell_fits);
// "the sites give Na4 Cl8 per cell; the formula line says Na Cl"
LongWarningText composition_warning(std::string_view sites, std::string_view formula);
// "Na1 and Cl1 are 0.21 Å apart (Cl1 at x+1/2,y,z)", "O1 and its image are 0.40 Å apart (O1 at
// -x,y,z)" when `same_site`.
WarningText short_contact_warning(std::string_view first, std::string_view second, bool same_site,
                                  double distance, std::string_view operation);
// "more pairs of atoms are closer than 0.5 Å: only the first 32 are named"
WarningText more_contacts_warning(int named);

}  // namespace refcif
