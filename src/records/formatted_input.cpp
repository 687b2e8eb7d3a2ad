#include "records/formatted_input.hpp"

#include <cstring>

#include "common/fast_paths.hpp"

namespace refcif {

namespace {

ReadStatus fail(TextUnit& unit, OnFailure on_failure, ReadStatus status, IoError error) {
  // fatal_report does not return, so the status below reaches a caller only under return_status.
  if (on_failure == OnFailure::end_run) fatal_report(error, unit);
  return status;
}

// The next record's reader, or the failure to begin it.
ReadStatus begin(TextUnit& unit, OnFailure on_failure, RecordReader*& reader) {
  reader = input_records(unit, on_failure);
  // input_records was given on_failure itself, so a null reader is passed on without a report from
  // here.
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
  // A line that lies whole in the reader's buffer and fits the field, as nearly every line
  // does: found with one look for its line feed, and copied. The record stays begun; the next
  // one begins past its line feed. 3 % fewer instructions in a run of the real structures with
  // -B (bench/README.md, "What each fast path buys").
  if (fast_paths()) {
    reader = input_records(unit, on_failure);
    if (reader == nullptr) return ReadStatus::failed;
    std::string_view line;
    if (reader->begin_held_record(item.length, line)) {
      std::memcpy(item.text, line.data(), line.size());
      std::memset(item.text + line.size(), ' ', item.length - line.size());
      filled = line.size();
      return ReadStatus::ok;
    }
  }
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
