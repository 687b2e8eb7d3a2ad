#include "run/silent_cells.hpp"

#include <string>

#include "records/output_editing.hpp"
#include "run/block_label.hpp"
#include "run/cell_fields.hpp"

namespace refcif {
namespace {

// Whether the edit writes the value as a field of asterisks.
bool starred(float value, const CellField& field) {
  return !fixed_fits(value, field.width, field.decimals);
}

void warn_starred(float value, const CellField& field, InputLocation where, InputMessages& messages,
                  std::string_view label) {
  std::string text(field.tag);
  text += ' ';
  append_number(text, value);
  text += " does not fit its field of ";
  text += std::to_string(field.width);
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
    text += std::to_string(source - BLOCK_NUMBER_BASE);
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
  const float values[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  for (int i = 0; i < 6; ++i) {
    if (starred(values[i], CELL_FIELDS[i])) {
      warn_starred(values[i], CELL_FIELDS[i], numbers.targets[i].item, messages, label);
    }
  }
  if (volume && starred(*volume, VOLUME_FIELD)) {
    warn_starred(*volume, VOLUME_FIELD, numbers.targets[0].item, messages, label);
  }
}

}  // namespace refcif
