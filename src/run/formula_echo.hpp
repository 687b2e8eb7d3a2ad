// Shows what the parser made of a block's formula, on the console and in the diagnostics file.
#pragma once

#include <cstddef>
#include <span>

#include "formula/formula_parser.hpp"
#include "records/text_unit.hpp"

namespace refcif {

// Entries past this many are left out of the echo.
inline constexpr std::size_t FORMULA_ECHO_MAX = 24;

// A positive status writes the heading and the entry record; -1 writes the layout hint; any
// other status writes nothing. Each transfer goes to `console` first, then to `diagnostics`;
// a null `console` sends the echo to the diagnostics unit only.
void echo_formula(TextUnit* console, TextUnit& diagnostics, std::span<const FormulaEntry> entries,
                  FormulaStatus status);

}  // namespace refcif
