// Where the records of a unit go: to its file in one write each, the moment a record is complete
// (the default); for a regular file with -B, collected and written in writes of about 1 MiB; or,
// for a file in memory (memory_files.hpp), appended to its bytes. The sink reports nothing: a
// refused write is returned to the unit's side (text_unit.hpp, record_room.hpp), which reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.hpp"
#include "records/unit_name.hpp"

namespace refcif {

enum class SinkKind : std::uint8_t { direct, collected, memory };

struct RecordSink {
  SinkKind kind = SinkKind::direct;
  platform::CollectedBytes* collected = nullptr;  // for `collected`
  std::string* memory = nullptr;                  // for `memory`
};

// The room collected for one file.
inline constexpr std::size_t COLLECTED_BYTES = std::size_t{1} << 20;
// The files that can collect at once (the output, the diagnostics and two more); a further one
// is written record by record.
inline constexpr std::size_t COLLECTING_UNITS = platform::WATCHED_MAX;

// Whether regular files connected for writing from now on collect their records (-B).
void collect_file_records(bool collect);
// Called when a unit, named `name` in reports, is connected for writing to the regular file
// `handle`: its sink then collects when -B asks for it. `name` stays until stop_collecting.
void start_collecting(RecordSink& sink, const UnitName& name, platform::Handle handle);
// Called when the unit is closed: what it collected is written first, false when the system
// refuses.
bool stop_collecting(RecordSink& sink);
// Writes what each unit has collected; the name of the first unit whose write the system refused
// (what it had collected is dropped), or nullptr.
const UnitName* write_collected_records();

// send_record for a sink that collects; false when a write the system refused.
bool collect_record(RecordSink& sink, const char* bytes, std::size_t count);

// Room in a collecting sink for `count` more bytes, written out first when they would not fit;
// nullptr when the sink does not collect or `count` is beyond any room. `refused` is set when
// the write of what was collected failed.
char* collected_room(RecordSink& sink, std::size_t count, bool& refused);
void collected_written(RecordSink& sink, std::size_t count);
// How many more bytes the room holds.
std::size_t collected_room_left(const RecordSink& sink);

}  // namespace refcif
