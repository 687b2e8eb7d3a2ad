#include "symmetry/symmetry_warnings.hpp"

#include "common/ascii_classes.hpp"

namespace refcif {
namespace {

// A label or symbol as the messages show text of the input: a control character or a tab as
// \xNN, so that no byte of the input moves the terminal's cursor or starts a command there.
void append_input_text(WarningText& text, std::string_view input) {
  constexpr char HEX[] = "0123456789abcdef";
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control_byte(byte) || byte == '\t') {
      text.append_all("\\x", HEX[byte >> 4], HEX[byte & 0xF]);
    } else {
      text.append(c);
    }
  }
}

}  // namespace

WarningText site_mismatch_warning(std::string_view label, int multiplicity, int orbit_size,
                                  const SettingName& setting) {
  WarningText text;
  append_input_text(text, label);
  text.append_all(" has multiplicity ", multiplicity, ", its position gives ", orbit_size,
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
  text.append("no space-group table knows '");
  append_input_text(text, symbol);
  text.append("': no symmetry operations are written");
  return text;
}

WarningText no_fitting_setting_warning(std::string_view symbol, const SettingName& written) {
  WarningText text;
  text.append("no setting of '");
  append_input_text(text, symbol);
  text.append_all("' fits the sites: ", written.view(), " is written");
  return text;
}

WarningText unknown_element_warning(std::string_view label) {
  WarningText text;
  text.append("no element symbol begins the label '");
  append_input_text(text, label);
  text.append("': its type symbol is ?");
  return text;
}

}  // namespace refcif
