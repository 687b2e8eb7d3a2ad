#include "records/record_sink.hpp"

#include <cstring>
#include <memory>

namespace refcif {
namespace {

struct Collector {
  platform::CollectedBytes bytes;
  std::unique_ptr<char[]> room;    // COLLECTED_BYTES, made on first use and kept
  const UnitName* name = nullptr;  // the unit collecting here, nullptr when free
};
Collector collectors[COLLECTING_UNITS];
bool collecting = false;

// Writes what the sink collected; false when the system refuses, and then it is dropped.
bool write_out(platform::CollectedBytes& collected) { return platform::write_collected(collected); }

}  // namespace

void collect_file_records(bool collect) { collecting = collect; }

void start_collecting(RecordSink& sink, const UnitName& name, platform::Handle handle) {
  sink = {};
  if (!collecting) return;
  for (Collector& collector : collectors) {
    if (collector.name != nullptr) continue;
    // Not zeroed: only the pages written to are ever touched.
    if (!collector.room) collector.room.reset(new char[COLLECTED_BYTES]);
    collector.name = &name;
    collector.bytes.handle = handle;
    collector.bytes.bytes = collector.room.get();
    collector.bytes.count.store(0);
    sink = {SinkKind::collected, &collector.bytes, nullptr};
    platform::watch_collected(&collector.bytes);
    return;
  }
}

bool stop_collecting(RecordSink& sink) {
  if (sink.kind != SinkKind::collected) return true;
  Collector* collector = collectors;
  while (&collector->bytes != sink.collected) ++collector;
  const bool written = write_out(collector->bytes);
  platform::forget_collected(&collector->bytes);
  collector->name = nullptr;
  sink = {};
  return written;
}

const UnitName* write_collected_records() {
  const UnitName* refused = nullptr;
  for (Collector& collector : collectors) {
    if (collector.name == nullptr || collector.bytes.count.load() == 0) continue;
    if (!write_out(collector.bytes) && refused == nullptr) refused = collector.name;
  }
  return refused;
}

bool collect_record(RecordSink& sink, const char* bytes, std::size_t count) {
  platform::CollectedBytes& collected = *sink.collected;
  std::size_t size = collected.count.load();
  if (size + count > COLLECTED_BYTES) {
    if (!write_out(collected)) return false;
    size = 0;
    // Longer than the room: written as it is, as in the default mode.
    if (count > COLLECTED_BYTES) return platform::write_all(collected.handle, bytes, count);
  }
  std::memcpy(collected.bytes + size, bytes, count);
  // Counted in only once it is whole, for an interrupt that writes what is collected.
  collected.count.store(size + count);
  return true;
}

char* collected_room(RecordSink& sink, std::size_t count, bool& refused) {
  refused = false;
  if (sink.kind != SinkKind::collected || count > COLLECTED_BYTES) return nullptr;
  platform::CollectedBytes& collected = *sink.collected;
  if (collected.count.load() + count > COLLECTED_BYTES && !write_out(collected)) {
    refused = true;
    return nullptr;
  }
  return collected.bytes + collected.count.load();
}

void collected_written(RecordSink& sink, std::size_t count) {
  platform::CollectedBytes& collected = *sink.collected;
  collected.count.store(collected.count.load() + count);
}

std::size_t collected_room_left(const RecordSink& sink) {
  return COLLECTED_BYTES - sink.collected->count.load();
}

}  // namespace refcif
