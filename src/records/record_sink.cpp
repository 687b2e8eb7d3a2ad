#include "records/record_sink.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "records/text_unit.hpp"

namespace refcif {
namespace {

struct Collector {
  platform::CollectedBytes bytes;
  std::unique_ptr<char[]> room;  // COLLECTED_BYTES, made on first use and kept
  TextUnit* unit = nullptr;      // the unit collecting here, nullptr when free
};
Collector collectors[COLLECTING_UNITS];
bool collecting = false;

Collector& collector_of(const TextUnit& unit) {
  Collector* found = collectors;
  while (found->unit != &unit) ++found;
  return *found;
}

// Writes what the unit collected; false when the system refuses, and then it is dropped.
bool write_out(TextUnit& unit) { return platform::write_collected(*unit.sink.collected); }

void write_or_report(TextUnit& unit) {
  if (!write_out(unit)) report_write_failure(unit);
}

}  // namespace

void collect_file_records(bool collect) { collecting = collect; }

void start_collecting(TextUnit& unit) {
  unit.sink = {};
  if (!collecting) return;
  for (Collector& collector : collectors) {
    if (collector.unit != nullptr) continue;
    // Not zeroed: only the pages written to are ever touched.
    if (!collector.room) collector.room.reset(new char[COLLECTED_BYTES]);
    collector.unit = &unit;
    collector.bytes.handle = unit.handle;
    collector.bytes.bytes = collector.room.get();
    collector.bytes.count.store(0);
    unit.sink = {SinkKind::collected, &collector.bytes, nullptr};
    platform::watch_collected(&collector.bytes);
    return;
  }
}

bool stop_collecting(TextUnit& unit) {
  if (unit.sink.kind != SinkKind::collected) return true;
  Collector& collector = collector_of(unit);
  const bool written = write_out(unit);
  platform::forget_collected(&collector.bytes);
  collector.unit = nullptr;
  unit.sink = {};
  return written;
}

void write_collected_records(OnFailure on_failure) {
  for (Collector& collector : collectors) {
    if (collector.unit == nullptr || collector.bytes.count.load() == 0) continue;
    if (!write_out(*collector.unit) && on_failure == OnFailure::end_run)
      report_write_failure(*collector.unit);
  }
}

void collect_record(TextUnit& unit, const char* bytes, std::size_t count) {
  platform::CollectedBytes& collected = *unit.sink.collected;
  std::size_t size = collected.count.load();
  if (size + count > COLLECTED_BYTES) {
    write_or_report(unit);
    size = 0;
    if (count > COLLECTED_BYTES) {
      // Longer than the room: written as it is, as in the default mode.
      if (!platform::write_all(unit.handle, bytes, count)) report_write_failure(unit);
      return;
    }
  }
  std::memcpy(collected.bytes + size, bytes, count);
  // Counted in only once it is whole, for an interrupt that writes what is collected.
  collected.count.store(size + count);
}

char* record_room(TextUnit& unit, std::size_t count) {
  if (!unit.connected || unit.read_only || unit.sink.kind != SinkKind::collected ||
      count > COLLECTED_BYTES)
    return nullptr;
  platform::CollectedBytes& collected = *unit.sink.collected;
  if (collected.count.load() + count > COLLECTED_BYTES) write_or_report(unit);
  return collected.bytes + collected.count.load();
}

void record_written(TextUnit& unit, std::size_t count) {
  platform::CollectedBytes& collected = *unit.sink.collected;
  collected.count.store(collected.count.load() + count);
}

std::size_t rows_room(TextUnit& unit, std::size_t size, std::size_t rows, char*& room) {
  room = record_room(unit, size);
  if (room == nullptr) return 0;
  return std::min(rows, (COLLECTED_BYTES - unit.sink.collected->count.load()) / size);
}

void rows_written(TextUnit& unit, std::size_t rows, std::size_t size) {
  record_written(unit, rows * size);
}

}  // namespace refcif
