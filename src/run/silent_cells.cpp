#include "run/silent_cells.hpp"

#include <string>

#include "cif/cell_items.hpp"
#include "common/append_number.hpp"
#include "records/output_editing.hpp"
#include "run/block_label.hpp"

namespace refcif {
namespace {

// Whether the edit writes the value as a field of asterisks.
bool starred(float value, const CellItem& item) {
  return !fixed_fits(value, item.width, item.decimals);
}

void warn_starred(float value, const CellItem& item, InputLocation where, InputMessages& messages,
                  std::string_view label) {
  std::string text(item.tag());
  text += ' ';
  append_number(text, value);
  text += " does not fit its field of ";
  append_integer(text, item.width);
  text += " characters; written as asterisks";
  messages.warn(where, text, label);
}

}  // namespace

void warn_kept_cell_numbers(const CellNumbers& numbers, const CellSources& sources,
                            const BlockNaming& naming, InputMessages& messages,
                            std::string_view label) {
  for (int i = 0; i < 6; ++i) {
    const ListTarget& target = numbers.targets[i];
    const std::int64_t source = sources.block_numbers[i];
    if (target.filled != Filled::kept || source == 0) continue;
    BlockLabel source_label;
    make_block_label(naming, source, source_label);
    std::string text(CELL_PARAMETER_NAMES[i]);
    text += " is not given: ";
    append_number(text, target.value);
    text += " is written, as in block ";
    append_integer(text, source - BLOCK_NUMBER_BASE);
    text += ", data_";
    text += source_label.trimmed();
    messages.warn(target.item, text, label);
  }
}

void note_given_cell_numbers(const CellNumbers& numbers, std::int64_t block_number,
                             CellSources& sources) {
  for (int i = 0; i < 6; ++i) {
    if (numbers.targets[i].filled != Filled::kept) sources.block_numbers[i] = block_number;
  }
}

void warn_starred_cell_fields(const UnitCell& cell, const std::optional<float>& volume,
                              const CellNumbers& numbers, InputMessages& messages,
                              std::string_view label) {
  for (int i = 0; i < 6; ++i) {
    const CellLine& line = CELL_LINES[i];
    if (starred(cell.*line.value, line.item)) {
      warn_starred(cell.*line.value, line.item, numbers.targets[i].item, messages, label);
    }
  }
  if (volume && starred(*volume, VOLUME_ITEM)) {
    warn_starred(*volume, VOLUME_ITEM, numbers.targets[0].item, messages, label);
  }
}

}  // namespace refcif
