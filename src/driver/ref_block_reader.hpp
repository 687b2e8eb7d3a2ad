// Reading one block of a multiple-REF file: title, formula line, six cell numbers, space-group
// line and atom lines up to a blank line or the end of the file.
#pragma once

#include <string_view>

#include "common/line_text.hpp"
#include "common/unit_cell.hpp"
#include "records/text_unit.hpp"

namespace refcif {

inline constexpr std::string_view DEFAULT_TITLE = "unknown";

struct RefBlock {
  TitleText title;
  LineText formula_text;
  UnitCell cell;  // kept from the block before when a cell line omits values
  LineText space_group;
};

enum class LineOutcome { text, blank, end_of_input };

// A thin layer over the input unit; it knows block boundaries only through its outcomes.
struct RefBlockReader {
  TextUnit& unit;

  // Skips one blank line before the title; a blank title becomes DEFAULT_TITLE.
  LineOutcome read_title(RefBlock& block);
  // These three end the run with the file layer's report when the input ends or fails.
  void read_formula_line(RefBlock& block);
  void read_cell(RefBlock& block);
  void read_space_group_line(RefBlock& block);
  // `blank` ends the block; the blank line is consumed.
  LineOutcome read_atom_line(LineText& atom_line);
};

}  // namespace refcif
