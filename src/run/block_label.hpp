// The label that names a data block after its running number.
#pragma once

#include <cstdint>

#include "common/fixed_text.hpp"

namespace refcif {

using BlockLabel = FixedText<20>;

// The number right-justified in seven positions; from 10000000 on, as many digits as it needs,
// so that every data block of a run keeps a name of its own.
void make_block_label(std::int64_t number, BlockLabel& label);

}  // namespace refcif
