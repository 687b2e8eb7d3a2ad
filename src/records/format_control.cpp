#include "records/format_control.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "records/format_walk.hpp"
#include "records/output_editing.hpp"
#include "records/record_builder.hpp"

namespace refcif {
namespace {

// The items as the fields see them: a character array hands out its characters one at a time,
// and one with no characters stands for no item.
class ItemCursor {
 public:
  explicit ItemCursor(std::span<const OutputItem> items) : items_(items) { settle(); }

  bool done() const { return index_ == items_.size(); }

  // True when the next item is a character of a `characters` item.
  bool at_character() const { return items_[index_].kind == ItemKind::characters; }

  // Up to `most` (at least one) of the characters left in the current `characters` item, each
  // one item, as `next` would hand them out one by one.
  std::string_view characters(std::size_t most) {
    const OutputItem& item = items_[index_];
    const std::size_t count = std::min(most, item.length - offset_);
    const std::string_view run{item.text + offset_, count};
    offset_ += count;
    if (offset_ == item.length) {
      ++index_;
      offset_ = 0;
      settle();
    }
    return run;
  }

  OutputItem next() {
    OutputItem item = items_[index_];
    if (item.kind == ItemKind::characters) {
      item = text_item({item.text + offset_, 1});
      if (++offset_ < items_[index_].length) return item;
    }
    ++index_;
    offset_ = 0;
    settle();
    return item;
  }

 private:
  void settle() {
    while (index_ < items_.size() && items_[index_].kind == ItemKind::characters &&
           items_[index_].length == 0) {
      ++index_;
    }
  }

  std::span<const OutputItem> items_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

// Where the records go.
struct Destination {
  TextUnit* unit = nullptr;
};

void send(RecordBuilder& record, Destination& to) {
  const std::string_view bytes = record.with_line_end();
  send_record(*to.unit, bytes.data(), bytes.size());
}

// One item into a field of `width` columns. edits_fit has matched the layout to its items where
// the layout stands, so an edit always meets an item of its kind.
void edit_item(const LayoutElement& element, const OutputItem& item, char* field,
               std::size_t width) {
  assert(edit_takes(element.kind, item.kind));
  switch (element.kind) {
    case EditKind::text:
    case EditKind::text_width:
      edit_text({item.text, item.length}, static_cast<int>(width), field);
      return;
    case EditKind::fixed: edit_fixed(item.real, element.width, element.decimals, field); return;
    case EditKind::integer: edit_integer(item.integer, element.width, field); return;
    default: return;
  }
}

std::size_t field_width(const LayoutElement& element, const OutputItem& item) {
  const std::size_t width =
      element.kind == EditKind::text ? item.length : static_cast<std::size_t>(element.width);
  return std::min(width, RECORD_CAPACITY);
}

// Format control's steps for a real transfer.
struct OutputSteps {
  ItemCursor items;
  Destination& to;
  RecordBuilder record;

  bool items_left() const { return !items.done(); }
  int edit(const LayoutElement& element, int most) {
    // A run of characters under A or A1 fills one column each with the character itself, as
    // one item per step would: the title lines are 80 of them.
    if (items.at_character() && (element.kind == EditKind::text ||
                                 (element.kind == EditKind::text_width && element.width == 1))) {
      const std::string_view run =
          items.characters(std::min(static_cast<std::size_t>(most), RECORD_CAPACITY));
      record.place(run);
      return static_cast<int>(run.size());
    }
    const OutputItem item = items.next();
    const std::size_t width = field_width(element, item);
    edit_item(element, item, record.field(width), width);
    record.commit(width);
    return 1;
  }
  void literal(std::string_view text) { record.place(text); }
  void skip(int columns) { record.skip(static_cast<std::size_t>(columns)); }
  void no_line_end() { record.omit_line_end(); }
  void end_record() {
    send(record, to);
    record.begin();
  }
};

// The layout (A) with one text item, the most common record by far: the text as it is, cut at
// the capacity, which is what the walk makes of it.
bool is_whole_line(const RecordFormat& format, std::span<const OutputItem> items) {
  return format.elements.size() == 1 && format.elements[0].kind == EditKind::text &&
         format.elements[0].repeat == 1 && items.size() == 1 && items[0].kind == ItemKind::text;
}

void run_output(const RecordFormat& format, std::span<const OutputItem> items, Destination& to) {
  OutputSteps steps{ItemCursor(items), to, RecordBuilder()};
  if (is_whole_line(format, items)) {
    steps.record.place({items[0].text, items[0].length});
    steps.end_record();
    return;
  }
  walk_format(format.elements, steps);
}

}  // namespace

void write_formatted(TextUnit& unit, const RecordFormat& format,
                     std::span<const OutputItem> items) {
  Destination to;
  to.unit = &unit;
  run_output(format, items, to);
}

}  // namespace refcif
