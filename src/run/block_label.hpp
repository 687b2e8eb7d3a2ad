// The name of a data block, the text after "data_" that its data line, the messages about it and
// the table of blocks all give.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/fixed_text.hpp"
#include "records/output_names.hpp"

namespace refcif {

// Blocks are numbered from 7000001 (data_new7000001): the labels of files converted before must
// stay the same, since databases that loaded them refer to blocks by label.
inline constexpr std::int64_t BLOCK_NUMBER_BASE = 7000000;

// Room for "new" and any number, or for a unique name base, "_" and any place (a sign and 19
// digits).
using BlockLabel = FixedText<UNIQUE_BASE_LIMIT + 1 + 20>;

// How a run names its blocks.
struct BlockNaming {
  bool unique = false;         // --unique-names
  std::string_view name_base;  // with `unique`: unique_name_base() of the run's base name
};

// The label of block `number` (BLOCK_NUMBER_BASE + its place in the file, from 1): "new" and the
// number right-justified in seven positions, from 10000000 on as many digits as it needs, so that
// every data block of a run keeps a name of its own; with unique names "BASE_PLACE".
void make_block_label(const BlockNaming& naming, std::int64_t number, BlockLabel& label);

}  // namespace refcif
