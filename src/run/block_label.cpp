#include "run/block_label.hpp"

#include <charconv>

#include "records/output_editing.hpp"

namespace refcif {

void make_block_label(std::int64_t number, BlockLabel& label) {
  label.fill(' ');
  if (number >= 0 && number <= 9999999) {
    edit_integer(static_cast<std::int32_t>(number), 7, label.data());  // (I7)
    return;
  }
  std::to_chars(label.data(), label.data() + label.size(), number);
}

}  // namespace refcif
