#include "symmetry/symmetry_warnings.hpp"

namespace refcif {

WarningText site_mismatch_warning(std::string_view label, int multiplicity, int orbit_size,
                                  const SettingName& setting) {
  WarningText text;
  text.append_all(label, " has multiplicity ", multiplicity, ", its position gives ", orbit_size,
                  " under ", setting.view());
  return text;
}

WarningText more_site_mismatches_warning(int line_count, const SettingName& setting) {
  WarningText text;
  text.append_all(line_count, line_count == 1 ? " more atom line has" : " more atom lines have",
                  " a multiplicity ", line_count == 1 ? "its" : "their",
                  " position does not give under ", setting.view());
  return text;
}

WarningText unchecked_sites_warning(int line_count) {
  WarningText text;
  text.append_all(line_count, line_count == 1 ? " atom line gives" : " atom lines give",
                  " no number for the multiplicity or x, y, z: ",
                  line_count == 1 ? "its site is" : "their sites are", " not checked");
  return text;
}

WarningText unknown_symbol_warning(std::string_view symbol) {
  WarningText text;
  text.append_all("no space-group table knows '", symbol, "': no symmetry operations are written");
  return text;
}

WarningText no_fitting_setting_warning(std::string_view symbol, const SettingName& written) {
  WarningText text;
  text.append_all("no setting of '", symbol, "' fits the sites: ", written.view(), " is written");
  return text;
}

WarningText unknown_element_warning(std::string_view label) {
  WarningText text;
  text.append_all("no element symbol begins the label '", label, "': its type symbol is ?");
  return text;
}

}  // namespace refcif
