#include "symmetry/symmetry_warnings.hpp"

#include <charconv>
#include <cstring>

#include "common/text_cursor.hpp"

namespace refcif {
namespace {

// Appends as much as fits; the texts below stay far within the capacity.
struct Appender {
  WarningText& target;

  Appender& operator<<(std::string_view part) {
    const std::size_t room = WarningText::CAPACITY - target.length;
    const std::size_t length = part.size() < room ? part.size() : room;
    if (length > 0) std::memcpy(target.text + target.length, part.data(), length);
    target.length += length;
    return *this;
  }
  Appender& operator<<(int number) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
  }
};

}  // namespace

WarningText site_mismatch_warning(std::string_view label, int multiplicity, int orbit_size,
                                  const SettingName& setting) {
  WarningText text;
  // Given for most atom lines of some files: written whole when it fits, as it nearly always
  // does, else part by part up to the capacity.
  constexpr std::size_t MOST_OF_THE_REST = sizeof " has multiplicity " +
                                           sizeof ", its position gives " + sizeof " under " +
                                           2 * CURSOR_NUMBER_ROOM + SettingName::CAPACITY;
  if (label.size() + MOST_OF_THE_REST <= WarningText::CAPACITY) {
    TextCursor out{text.text};
    out << label << " has multiplicity " << multiplicity << ", its position gives " << orbit_size
        << " under " << setting.view();
    text.length = static_cast<std::size_t>(out.at - text.text);
    return text;
  }
  Appender{text} << label << " has multiplicity " << multiplicity << ", its position gives "
                 << orbit_size << " under " << setting.view();
  return text;
}

WarningText more_site_mismatches_warning(int line_count, const SettingName& setting) {
  WarningText text;
  Appender{text} << line_count
                 << (line_count == 1 ? " more atom line has" : " more atom lines have")
                 << " a multiplicity " << (line_count == 1 ? "its" : "their")
                 << " position does not give under " << setting.view();
  return text;
}

WarningText unchecked_sites_warning(int line_count) {
  WarningText text;
  Appender{text} << line_count << (line_count == 1 ? " atom line gives" : " atom lines give")
                 << " no number for the multiplicity or x, y, z: "
                 << (line_count == 1 ? "its site is" : "their sites are") << " not checked";
  return text;
}

WarningText unknown_symbol_warning(std::string_view symbol) {
  WarningText text;
  Appender{text} << "no space-group table knows '" << symbol
                 << "': no symmetry operations are written";
  return text;
}

WarningText no_fitting_setting_warning(std::string_view symbol, const SettingName& written) {
  WarningText text;
  Appender{text} << "no setting of '" << symbol << "' fits the sites: " << written.view()
                 << " is written";
  return text;
}

WarningText unknown_element_warning(std::string_view label) {
  WarningText text;
  Appender{text} << "no element symbol begins the label '" << label << "': its type symbol is ?";
  return text;
}

}  // namespace refcif
