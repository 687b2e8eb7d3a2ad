#include "driver/block_label.hpp"

#include <charconv>

#include "records/format_control.hpp"
#include "records/layout_check.hpp"

namespace refcif {
namespace {

constexpr LayoutElement LABEL_ELEMENTS[] = {layout::I(7)};
static_assert(edits_fit(LABEL_ELEMENTS, {ItemKind::integer}));
constexpr RecordFormat LABEL_FORMAT{LABEL_ELEMENTS};

}  // namespace

void make_block_label(std::int64_t number, BlockLabel& label) {
  label.fill(' ');
  if (number >= 0 && number <= 9999999) {
    const OutputItem item = integer_item(static_cast<std::int32_t>(number));
    write_internal(label.data(), 7, LABEL_FORMAT, {&item, 1});
    return;
  }
  std::to_chars(label.data(), label.data() + label.size(), number);
}

}  // namespace refcif
