#include "run/block_label.hpp"

#include <charconv>

#include "records/output_editing.hpp"

namespace refcif {

void make_block_label(const BlockNaming& naming, std::int64_t number, BlockLabel& label) {
  label.fill(' ');
  char* const end = label.data() + label.size();
  if (naming.unique) {
    // A name base is at most UNIQUE_BASE_LIMIT bytes; a longer one is cut to leave the place room.
    const std::string_view base = naming.name_base.substr(0, UNIQUE_BASE_LIMIT);
    char* at = label.data() + base.copy(label.data(), base.size());
    *at++ = '_';
    std::to_chars(at, end, number - BLOCK_NUMBER_BASE);
    return;
  }
  char* const digits = label.data() + 3;
  label[0] = 'n';
  label[1] = 'e';
  label[2] = 'w';
  if (number >= 0 && number <= 9999999) {
    edit_integer(static_cast<std::int32_t>(number), 7, digits);  // (I7)
    return;
  }
  std::to_chars(digits, end, number);
}

}  // namespace refcif
