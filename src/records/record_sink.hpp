// Where the records of a unit go: to its file in one write each, the moment a record is complete
// (the default); with -B, for a regular file and for the standard output and error when they are
// no terminal, collected and written in large writes; or, for a file in memory
// (memory_files.hpp), appended to its bytes. Two streams that are one file share one collection,
// so that their records keep their order. The sink reports nothing: a refused write is returned
// to the unit's side (text_unit.hpp, record_room.hpp), which reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/short_copy.hpp"
#include "platform/platform.hpp"
#include "records/unit_name.hpp"

namespace refcif {

enum class SinkKind : std::uint8_t { direct, collected, memory };

struct Collection;

struct RecordSink {
  SinkKind kind = SinkKind::direct;
  Collection* collected = nullptr;  // for `collected`
  std::string* memory = nullptr;    // for `memory`
};

// The room collected for a named file, and for a standard stream (less: there are two of them
// beside the files, and memory stays flat).
inline constexpr std::size_t COLLECTED_BYTES = std::size_t{1} << 20;
inline constexpr std::size_t STANDARD_COLLECTED_BYTES = std::size_t{1} << 18;
// The named files that can collect at once (the output, the diagnostics and two more); a
// further one is written record by record.
inline constexpr std::size_t COLLECTING_UNITS = 4;

// Whether, from now on, regular files connected for writing and the standard output and error
// that are no terminals collect their records (-B). Turning it off writes what the standard
// streams collected: the name of the unit whose write the system refused, or nullptr.
const UnitName* collect_file_records(bool collect);

// Called when a unit, named `name` in reports, is connected for writing to `handle`: a regular
// file then collects when -B asks for it. A file that another collecting stream writes to as
// well (a second open of it) collects nowhere: both write each record at once, as without -B.
// `name` stays until stop_collecting. The name of a unit whose collected records the system
// refused to write then, or nullptr.
const UnitName* start_collecting(RecordSink& sink, const UnitName& name, platform::Handle handle);
// Called when the unit is closed: what it collected is written first, false when the system
// refuses.
bool stop_collecting(RecordSink& sink);
// Writes what each file and standard stream has collected; the name of the first unit whose
// write the system refused (what it had collected is dropped), or nullptr.
const UnitName* write_collected_records();

// The sink of the console output unit: the standard output, collected while -B collects and it
// is no terminal, else written record by record.
RecordSink standard_output_sink();
// The error stream's bytes on the standard error, collected as the standard output is, and in
// its collection when the two are one file; false when the system refuses.
bool send_error_bytes(const char* bytes, std::size_t count);
// Writes what the standard output and error have collected, so that a prompt stands on the
// console before its answer is read; the name of the unit whose write was refused (the console
// output), or nullptr.
const UnitName* write_standard_collected();

// The bytes collected for one file, written through `bytes.handle`.
struct Collection {
  platform::CollectedBytes bytes;
  std::unique_ptr<char[]> room;  // `capacity` bytes, made on first use and kept
  std::size_t capacity = COLLECTED_BYTES;
  platform::FileIdentity identity;
  const UnitName* name = nullptr;  // reported when its write is refused; none for the error stream
  bool in_use = false;
  // Each record written at once: a standard stream while nothing collects or on a terminal, or
  // a file that a second open writes to as well.
  bool immediate = true;
};

// collect_record when the record does not go into the room as it stands.
bool collect_record_slowly(Collection& collection, const char* bytes, std::size_t count);

// send_record for a sink that collects; false when a write the system refused. Inline: nearly
// every record of a run with -B is one copy into the room.
inline bool collect_record(RecordSink& sink, const char* bytes, std::size_t count) {
  Collection& collection = *sink.collected;
  const std::size_t size = collection.bytes.count.load(std::memory_order_relaxed);
  if (collection.immediate || size + count > collection.capacity)
    return collect_record_slowly(collection, bytes, count);
  // In two moves for a short record (common/short_copy.hpp): the library's copy, a call for
  // each record, had 8 % of the samples of a run with -B.
  copy_short(collection.bytes.bytes + size, bytes, count);
  // Counted in only once it is whole, for an interrupt that writes what is collected; a release
  // store, which orders the copy before it without the cost of a full fence.
  collection.bytes.count.store(size + count, std::memory_order_release);
  return true;
}

// Room in a collecting sink for `count` more bytes, written out first when they would not fit;
// nullptr when the sink does not collect or `count` is beyond any room. `refused` is set when
// the write of what was collected failed.
char* collected_room(RecordSink& sink, std::size_t count, bool& refused);
void collected_written(RecordSink& sink, std::size_t count);
// How many more bytes the room holds.
std::size_t collected_room_left(const RecordSink& sink);

}  // namespace refcif
