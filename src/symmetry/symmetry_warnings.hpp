// The texts of the warnings the symmetry check gives about a block; the warning line around a
// text adds where in the input it stands and which data block it concerns.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/text_builder.hpp"
#include "symmetry/space_group_setting.hpp"

namespace refcif {

// Long enough for a whole label or symbol line in any of the texts below; a longer one is cut
// at the capacity.
using WarningText = TextBuilder<256>;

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

}  // namespace refcif
