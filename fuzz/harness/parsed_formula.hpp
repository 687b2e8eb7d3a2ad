// A formula line as the program's formula parser reads it, for the checks that expect its entries
// (the echo, the CIF's formula, the table's columns). Kept for the lines met last: the checks ask
// for each line two or three times an execution, and most lines stand in many executions.
#pragma once

#include <string_view>

#include "common/line_text.hpp"
#include "formula/formula_parser.hpp"

namespace refcif::fuzz {

struct ParsedFormula {
  LineText text;  // normalised by the parser
  FormulaStatus status = FORMULA_EMPTY;
  FormulaEntry entries[FORMULA_MAX_ENTRIES];  // the first `status` when it is positive
};

// What parse_formula gives for the line, blank-filled to a line's length.
ParsedFormula parsed_formula(std::string_view line);

}  // namespace refcif::fuzz
