// Format control: walks a layout, hands each data edit the next item, carries out the control
// elements (literals, skips, record breaks, no line end) itself, and sends complete records.
#include "records/formatted_records.hpp"

#include <algorithm>
#include <cstring>

#include "records/output_editing.hpp"

namespace refcif {
namespace {

// One item as a field sees it; a character array hands out its characters one at a time.
class ItemCursor {
 public:
  explicit ItemCursor(std::span<const OutputItem> items) : items_(items) { settle(); }

  bool done() const { return index_ == items_.size(); }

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
  // Passes over character arrays with no characters: they stand for no item.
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

// The record being built: a blank-filled line, the current column and the written length.
struct RecordBuilder {
  char line[RECORD_CAPACITY + 2];
  std::size_t position = 0;
  std::size_t written = 0;
  bool no_line_end = false;

  void begin() {
    position = 0;
    written = 0;
    no_line_end = false;
  }

  // A field of `width` columns at the position; the caller fills what `field` returns. Columns
  // past the capacity are dropped rather than overrun.
  char* reserve(std::size_t width, char* scratch) {
    return position + width <= RECORD_CAPACITY ? line + position : scratch;
  }
  void advance_written(std::size_t width, const char* field) {
    if (position + width > RECORD_CAPACITY) {
      if (position < RECORD_CAPACITY)
        std::memcpy(line + position, field, RECORD_CAPACITY - position);
    }
    blank_gap();
    position += width;
    written = std::max(written, std::min(position, RECORD_CAPACITY));
  }
  // Columns skipped over and never written read as blanks.
  void blank_gap() {
    if (position > written && written < RECORD_CAPACITY) {
      std::memset(line + written, ' ', std::min(position, RECORD_CAPACITY) - written);
    }
  }
};

class RecordSink {
 public:
  virtual void send(RecordBuilder& record) = 0;

 protected:
  ~RecordSink() = default;
};

class UnitSink final : public RecordSink {
 public:
  explicit UnitSink(TextUnit& unit) : unit_(unit) {}
  void send(RecordBuilder& record) override {
    std::size_t length = record.written;
    if (!record.no_line_end) {
      record.line[length++] = '\r';
      record.line[length++] = '\n';
    }
    send_record(unit_, record.line, length);
  }

 private:
  TextUnit& unit_;
};

class InternalSink final : public RecordSink {
 public:
  InternalSink(char* target, std::size_t length) : target_(target), length_(length) {
    std::memset(target_, ' ', length_);
  }
  void send(RecordBuilder& record) override {
    if (sent_) return;  // the text holds one record only
    std::memcpy(target_, record.line, std::min(record.written, length_));
    sent_ = true;
  }

 private:
  char* target_;
  std::size_t length_;
  bool sent_ = false;
};

void edit_item(const LayoutElement& element, const OutputItem& item, char* field,
               std::size_t width) {
  switch (element.kind) {
    case EditKind::text:
    case EditKind::text_width:
      if (item.kind == ItemKind::text) {
        edit_text({item.text, item.length}, static_cast<int>(width), field);
      } else {
        std::memset(field, '*', width);
      }
      return;
    case EditKind::fixed:
      if (item.kind == ItemKind::real || item.kind == ItemKind::integer) {
        const float value =
            item.kind == ItemKind::real ? item.real : static_cast<float>(item.integer);
        edit_fixed(value, element.width, element.decimals, field);
      } else {
        std::memset(field, '*', width);
      }
      return;
    case EditKind::integer:
      if (item.kind == ItemKind::integer) {
        edit_integer(item.integer, element.width, field);
      } else {
        std::memset(field, '*', width);
      }
      return;
    default: return;
  }
}

std::size_t field_width(const LayoutElement& element, const OutputItem& item) {
  if (element.kind == EditKind::text) return item.kind == ItemKind::text ? item.length : 0;
  return element.width > 0 ? static_cast<std::size_t>(element.width) : 0;
}

// Reversion restarts at the last top-level group, or at the first element when there is none.
std::size_t reversion_point(std::span<const LayoutElement> elements) {
  std::size_t point = 0;
  int depth = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].kind == EditKind::group_begin) {
      if (depth == 0) point = i;
      ++depth;
    } else if (elements[i].kind == EditKind::group_end && depth > 0) {
      --depth;
    }
  }
  return point;
}

void run_output(const RecordFormat& format, std::span<const OutputItem> items, RecordSink& sink) {
  constexpr int MAX_DEPTH = 8;
  struct Group {
    std::size_t begin;
    int remaining;
  };
  const std::span<const LayoutElement> elements = format.elements;
  const std::size_t restart = reversion_point(elements);
  ItemCursor cursor(items);
  RecordBuilder record;
  record.begin();
  Group groups[MAX_DEPTH];
  int depth = 0;
  std::size_t index = 0;
  bool used_item_this_pass = false;
  char scratch[RECORD_CAPACITY];

  for (;;) {
    if (index == elements.size()) {
      // A layout without data edits cannot take the items left; stop rather than loop.
      if (cursor.done() || !used_item_this_pass) break;
      sink.send(record);
      record.begin();
      index = restart;
      depth = 0;
      used_item_this_pass = false;
      continue;
    }
    const LayoutElement& element = elements[index];
    switch (element.kind) {
      case EditKind::literal: {
        const std::size_t width = std::min(element.literal.size(), RECORD_CAPACITY);
        char* field = record.reserve(width, scratch);
        std::memcpy(field, element.literal.data(), width);
        record.advance_written(width, field);
        ++index;
        break;
      }
      case EditKind::text:
      case EditKind::text_width:
      case EditKind::fixed:
      case EditKind::integer:
        for (int r = 0; r < element.repeat; ++r) {
          if (cursor.done()) {
            sink.send(record);
            return;
          }
          const OutputItem item = cursor.next();
          const std::size_t width = std::min(field_width(element, item), RECORD_CAPACITY);
          char* field = record.reserve(width, scratch);
          edit_item(element, item, field, width);
          record.advance_written(width, field);
          used_item_this_pass = true;
        }
        ++index;
        break;
      case EditKind::skip:
        record.position += static_cast<std::size_t>(std::max(element.repeat, 0));
        ++index;
        break;
      case EditKind::record_break:
        sink.send(record);
        record.begin();
        ++index;
        break;
      case EditKind::no_line_end:
        record.no_line_end = true;
        ++index;
        break;
      case EditKind::group_begin:
        if (depth < MAX_DEPTH && element.repeat > 0) {
          groups[depth++] = {index, element.repeat};
          ++index;
        } else {
          // Skip a group that repeats zero times (or nests deeper than supported).
          int level = 0;
          do {
            if (elements[index].kind == EditKind::group_begin) ++level;
            if (elements[index].kind == EditKind::group_end) --level;
            ++index;
          } while (level > 0 && index < elements.size());
        }
        break;
      case EditKind::group_end:
        if (depth > 0 && --groups[depth - 1].remaining > 0) {
          index = groups[depth - 1].begin + 1;
        } else {
          if (depth > 0) --depth;
          ++index;
        }
        break;
    }
  }
  sink.send(record);
}

}  // namespace

void write_formatted(TextUnit& unit, const RecordFormat& format,
                     std::span<const OutputItem> items) {
  UnitSink sink(unit);
  run_output(format, items, sink);
}

void write_internal(char* target, std::size_t length, const RecordFormat& format,
                    std::span<const OutputItem> items) {
  InternalSink sink(target, length);
  run_output(format, items, sink);
}

ReadStatus read_formatted(TextUnit& unit, const RecordFormat& format,
                          std::span<const InputItem> items, bool handles_failure) {
  RecordReader* reader = input_records(unit, handles_failure);
  if (reader == nullptr) return ReadStatus::failed;
  const auto fail = [&](ReadStatus status, IoError error) {
    if (!handles_failure) fatal_report(error, unit);
    return status;
  };
  switch (reader->begin_record()) {
    case RecordStart::end_of_file: return fail(ReadStatus::end_of_file, IoError::end_of_file);
    case RecordStart::failed: return fail(ReadStatus::failed, IoError::read_failure);
    case RecordStart::record: break;
  }
  // Input layouts hold text fields only: each takes as many characters as its item is long,
  // blanks past the end of the record.
  std::size_t next = 0;
  for (const LayoutElement& element : format.elements) {
    if (element.kind != EditKind::text) continue;
    for (int r = 0; r < element.repeat && next < items.size(); ++r, ++next) {
      const InputItem& item = items[next];
      bool failed = false;
      const std::size_t filled = reader->read_text(item.text, item.length, failed);
      if (failed) return fail(ReadStatus::failed, IoError::read_failure);
      std::memset(item.text + filled, ' ', item.length - filled);
    }
  }
  reader->skip_record();
  return ReadStatus::ok;
}

}  // namespace refcif
