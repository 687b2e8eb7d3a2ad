#include "driver/symmetry_warnings.hpp"

#include <charconv>
#include <cstring>

namespace refcif {
namespace {

// Appends as much as fits; the texts below stay far within the capacity. A site warning may be
// given for most atom lines of a file, so the parts go in by whole copies, not byte by byte.
struct Appender {
  WarningText& target;

  // `length` never exceeds CAPACITY, so `room` cannot wrap. With 250 characters in place, a part
  // of 10 adds its first 6, and later parts add nothing.
  Appender& operator<<(std::string_view part) {
    const std::size_t room = WarningText::CAPACITY - target.length;
    const std::size_t length = part.size() < room ? part.size() : room;
    if (length > 0) std::memcpy(target.text + target.length, part.data(), length);
    target.length += length;
    return *this;
  }
  // 16 characters hold any 32-bit int, whose longest form, "-2147483648", takes 11.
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
  Appender{text} << label << " has multiplicity " << multiplicity << ", its position gives "
                 << orbit_size << " under " << setting.view();
  return text;
}

WarningText more_site_mismatches_warning(int line_count, const SettingName& setting) {
  WarningText text;
  // The parentheses are needed, since ?: binds more loosely than <<. Any count but 1, 0 included,
  // takes the plural.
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
