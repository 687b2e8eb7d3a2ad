// A block's head as the steps of the block cycle read it: the block's four texts and its cell,
// and what they learn on the way (where each part stood, the parsed formula, the volume), for the
// block's checks, its end and its row in the table of blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formula/formula_parser.hpp"
#include "run/block_label.hpp"
#include "run/ref_block_reader.hpp"

namespace refcif {

// Reused from block to block; the cell keeps what a block's cell line leaves out.
struct BlockHead {
  RefBlock block;
  CellNumbers cell_numbers;  // where each cell number stands in the input and how it was given
  FormulaEntry entries[FORMULA_MAX_ENTRIES];
  FormulaStatus formula_status = FORMULA_EMPTY;
  std::optional<float> volume;  // none for a cell without a real volume
  std::int64_t number = 0;      // BLOCK_NUMBER_BASE + its place in the file
  BlockLabel label;
  std::uint64_t title_line = 0;
  std::uint64_t space_group_line = 0;
  std::uint64_t warnings_before = 0;  // the run's count when the block began
  std::uint64_t owed_before = 0;      // and of the warnings given at the end of the run
  bool decimal_commas = false;        // the cell line has them, and one warning for them
  std::string file;                   // with -s, the block's own CIF file
  std::string refusal;                // the reason a block given up with -k was refused
};

}  // namespace refcif
