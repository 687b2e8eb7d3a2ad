#include "records/formatted_input.hpp"

#include <cstring>

namespace refcif {

namespace {

ReadStatus fail(TextUnit& unit, OnFailure on_failure, ReadStatus status, IoError error) {
  if (on_failure == OnFailure::end_run) fatal_report(error, unit);
  return status;
}

// The next record's reader, or the failure to begin it.
ReadStatus begin(TextUnit& unit, OnFailure on_failure, RecordReader*& reader) {
  reader = input_records(unit, on_failure);
  if (reader == nullptr) return ReadStatus::failed;
  switch (reader->begin_record()) {
    case RecordStart::end_of_file:
      return fail(unit, on_failure, ReadStatus::end_of_file, IoError::end_of_file);
    case RecordStart::failed:
      return fail(unit, on_failure, ReadStatus::failed, IoError::read_failure);
    case RecordStart::record: break;
  }
  return ReadStatus::ok;
}

}  // namespace

ReadStatus read_line_text(TextUnit& unit, const InputItem& item, OnFailure on_failure,
                          std::size_t& filled) {
  RecordReader* reader = nullptr;
  if (const ReadStatus status = begin(unit, on_failure, reader); status != ReadStatus::ok)
    return status;
  bool failed = false;
  filled = reader->read_text(item.text, item.length, failed);
  if (failed) return fail(unit, on_failure, ReadStatus::failed, IoError::read_failure);
  std::memset(item.text + filled, ' ', item.length - filled);
  reader->skip_record();
  return ReadStatus::ok;
}

}  // namespace refcif
