#include "records/record_room.hpp"

#include <algorithm>
#include <cstring>

#include "common/fast_paths.hpp"
#include "platform/platform.hpp"
#include "records/fatal_report.hpp"
#include "records/record_sink.hpp"

namespace refcif {

char* record_room(TextUnit& unit, std::size_t count) {
  if (!unit.connected || unit.read_only) return nullptr;
  bool refused = false;
  char* const room = collected_room(unit.sink, count, refused);
  if (refused) report_write_failure(unit);
  return room;
}

void record_written(TextUnit& unit, std::size_t count) {
  // Counted before the bytes are counted in, as send_record does.
  unit.extent.sent.store(unit.extent.sent.load(std::memory_order_relaxed) + count,
                         std::memory_order_relaxed);
  collected_written(unit.sink, count);
}

std::size_t rows_room(TextUnit& unit, std::size_t size, std::size_t rows, char*& room) {
  room = record_room(unit, size);
  if (room == nullptr) return 0;
  return std::min(rows, collected_room_left(unit.sink) / size);
}

void rows_written(TextUnit& unit, std::size_t rows, std::size_t size) {
  record_written(unit, rows * size);
}

void send_records(TextUnit& unit, std::string_view records) {
  // One copy for the group where the unit collects, in place of a call for each record (the
  // atom loop's header, the cell lines): 7 % fewer instructions in a run of the real structures
  // with -B (bench/README.md, "What each fast path buys").
  if (fast_paths()) {
    if (char* const room = record_room(unit, records.size())) {
      std::memcpy(room, records.data(), records.size());
      record_written(unit, records.size());
      return;
    }
  }
  while (!records.empty()) {
    const std::size_t end = records.find('\n') + 1;
    send_record(unit, records.data(), end);
    records.remove_prefix(end);
  }
}

void write_collected_records_or_report() {
  if (const UnitName* refused = write_collected_records())
    fatal_report(IoError::write_failure, *refused, platform::failure_reason());
}

void stop_collecting_or_report() {
  if (const UnitName* refused = collect_file_records(false))
    fatal_report(IoError::write_failure, *refused, platform::failure_reason());
}

}  // namespace refcif
