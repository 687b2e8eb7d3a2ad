// Warnings about cell lines that the CIF would otherwise get silently wrong: a number the input
// did not give, which keeps the value of an earlier block, and a number too wide for its field,
// which is written as asterisks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/unit_cell.hpp"
#include "run/block_label.hpp"
#include "run/input_messages.hpp"
#include "run/ref_block_reader.hpp"

namespace refcif {

// The block that last gave each of the six cell numbers, by its number (7000001 ...); 0 while
// no block has given it.
struct CellSources {
  std::int64_t block_numbers[6] = {};
};

// A warning at the item of each cell number that this block did not give (a null value, or one
// after a slash) and that keeps the value of an earlier block, naming the value and that block,
// by its place and by its label in `naming`. One that no block gave yet keeps 0, which the length
// and angle warnings name already.
void warn_kept_cell_numbers(const CellNumbers& numbers, const CellSources& sources,
                            const BlockNaming& naming, InputMessages& messages,
                            std::string_view label);

// Records which cell numbers block `block_number` gave, also those of a refused list before its
// refused item.
void note_given_cell_numbers(const CellNumbers& numbers, std::int64_t block_number,
                             CellSources& sources);

// A warning for each cell number and for the volume too wide for its field, which the CIF shows
// as asterisks: at the number's item, and for the volume where the cell numbers begin.
void warn_starred_cell_fields(const UnitCell& cell, const std::optional<float>& volume,
                              const CellNumbers& numbers, InputMessages& messages,
                              std::string_view label);

}  // namespace refcif
