#include "rows/row_numbers.hpp"

#include "cif/bare_values.hpp"
#include "cif/cif_number.hpp"

namespace refcif {

RowNumberFaults row_number_faults(std::string_view line) {
  RowNumberFaults faults;
  const std::size_t size = line.size();
  std::size_t at = 0;
  for (std::size_t value = 0; value < ATOM_ROW_VALUES; ++value) {
    while (at < size && is_field_separator(line[at])) ++at;
    if (at == size) break;
    const std::size_t start = at;
    while (at < size && !is_field_separator(line[at])) ++at;
    if (!is_number_value(value)) continue;
    const std::string_view field = line.substr(start, at - start);
    if (reads_as_cif_number(field)) continue;
    if (faults.values == 0) faults.first = field;
    faults.values |= static_cast<std::uint8_t>(1u << value);
  }
  return faults;
}

}  // namespace refcif
