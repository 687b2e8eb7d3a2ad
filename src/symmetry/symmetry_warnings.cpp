#include "symmetry/symmetry_warnings.hpp"

#include <charconv>

#include "common/ascii_classes.hpp"
#include "symmetry/short_contacts.hpp"

namespace refcif {
namespace {

// The Angstrom sign, U+00C5 in UTF-8, as every text of the program is written.
constexpr std::string_view ANGSTROM = "\xC3\x85";

// "0.21": a distance to two decimals.
TextBuilder<32> distance_text(double distance) {
  TextBuilder<32> text;
  char digits[32];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, distance, std::chars_format::fixed, 2);
  if (written.ec == std::errc()) {
    text.append(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  }
  return text;
}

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

WarningText element_not_in_formula_warning(std::string_view label, std::string_view element) {
  WarningText text;
  text.append("no element of the formula begins the label '");
  append_input_text(text, label);
  text.append_all("': its type symbol is ", element);
  return text;
}

WarningText water_label_warning(std::string_view label) {
  WarningText text;
  text.append("no element of the formula begins the label '");
  append_input_text(text, label);
  text.append("': its type symbol is O, taken as a water molecule's oxygen");
  return text;
}

WarningText symbol_and_number_warning(std::string_view symbol, int symbol_number, int number) {
  WarningText text;
  text.append('\'');
  append_input_text(text, symbol);
  text.append_all("' is group ", symbol_number, ", not ", number,
                  " as its line says: the setting is one of the symbol's");
  return text;
}

WarningText unknown_symbol_of_number_warning(std::string_view symbol, int number) {
  WarningText text;
  text.append("no space-group table knows '");
  append_input_text(text, symbol);
  text.append_all("': the setting is one of group ", number);
  return text;
}

LongWarningText undecided_setting_warning(std::span<const SettingName> fitting, bool cell_fits) {
  LongWarningText text;
  text.append(cell_fits ? "the sites and the cell fit " : "the sites fit ");
  for (std::size_t i = 0; i < fitting.size(); ++i) {
    if (i > 0) text.append(i + 1 == fitting.size() ? " and " : ", ");
    text.append(fitting[i].view());
  }
  text.append(cell_fits ? " alike: " : " alike, the cell none of them: ");
  text.append_all(fitting[0].view(), " is written (");
  for (std::size_t i = 1; i < fitting.size(); ++i) {
    if (i > 1) text.append(i + 1 == fitting.size() ? " or " : ", ");
    text.append_all('\'', fitting[i].view(), '\'');
  }
  text.append(fitting.size() == 2 ? " on the space-group line names the other)"
                                  : " on the space-group line names another)");
  return text;
}

LongWarningText composition_warning(std::string_view sites, std::string_view formula) {
  LongWarningText text;
  text.append_all("the sites give ", sites, " per cell; the formula line says ", formula);
  return text;
}

WarningText short_contact_warning(std::string_view first, std::string_view second, bool same_site,
                                  double distance, std::string_view operation) {
  WarningText text;
  append_input_text(text, first);
  text.append(" and ");
  if (same_site) {
    text.append("its image");
  } else {
    append_input_text(text, second);
  }
  text.append_all(" are ", distance_text(distance).view(), ' ', ANGSTROM, " apart (");
  append_input_text(text, second);
  text.append_all(" at ", operation, ')');
  return text;
}

WarningText more_contacts_warning(int named) {
  WarningText text;
  static_assert(CONTACT_DISTANCE == 0.5);
  text.append_all("more pairs of atoms are closer than 0.5 ", ANGSTROM, ": only the first ", named,
                  " are named");
  return text;
}

}  // namespace refcif
