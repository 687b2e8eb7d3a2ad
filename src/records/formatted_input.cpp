#include "records/formatted_input.hpp"

#include <cstring>

namespace refcif {

ReadStatus read_formatted(TextUnit& unit, const RecordFormat& format,
                          std::span<const InputItem> items, OnFailure on_failure) {
  RecordReader* reader = input_records(unit, on_failure);
  if (reader == nullptr) return ReadStatus::failed;
  const auto fail = [&](ReadStatus status, IoError error) {
    if (on_failure == OnFailure::end_run) fatal_report(error, unit);
    return status;
  };
  switch (reader->begin_record()) {
    case RecordStart::end_of_file: return fail(ReadStatus::end_of_file, IoError::end_of_file);
    case RecordStart::failed: return fail(ReadStatus::failed, IoError::read_failure);
    case RecordStart::record: break;
  }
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
