#include "driver/ref_block_reader.hpp"

#include "records/formatted_records.hpp"
#include "records/number_list_reader.hpp"

namespace refcif {
LineOutcome RefBlockReader::read_title(RefBlock& block) {
  if (read_line(unit, block.title, OnFailure::return_status) != ReadStatus::ok)
    return LineOutcome::end_of_input;
  if (block.title.is_blank() &&
      read_line(unit, block.title, OnFailure::return_status) != ReadStatus::ok) {
    return LineOutcome::end_of_input;
  }
  if (block.title.is_blank()) block.title = DEFAULT_TITLE;
  return LineOutcome::text;
}

void RefBlockReader::read_formula_line(RefBlock& block) {
  read_line(unit, block.formula_text, OnFailure::end_run);
}

void RefBlockReader::read_cell(RefBlock& block) {
  UnitCell& cell = block.cell;
  float values[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  read_list(unit, values);
  cell = {values[0], values[1], values[2], values[3], values[4], values[5]};
}

void RefBlockReader::read_space_group_line(RefBlock& block) {
  read_line(unit, block.space_group, OnFailure::end_run);
}

LineOutcome RefBlockReader::read_atom_line(LineText& atom_line) {
  if (read_line(unit, atom_line, OnFailure::return_status) != ReadStatus::ok)
    return LineOutcome::end_of_input;
  return atom_line.is_blank() ? LineOutcome::blank : LineOutcome::text;
}

}  // namespace refcif
