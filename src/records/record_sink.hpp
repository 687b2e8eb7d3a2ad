// Where the records of a unit go: to its file in one write each, the moment a record is complete
// (the default); for a regular file with -B, collected and written in writes of about 1 MiB; or,
// for a file in memory (memory_files.hpp), appended to its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.hpp"
#include "records/fatal_report.hpp"

namespace refcif {

struct TextUnit;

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
// Called when `unit` is connected for writing to a regular file, and when it is closed: what it
// collected is written first, false when the system refuses (the caller reports it).
void start_collecting(TextUnit& unit);
bool stop_collecting(TextUnit& unit);
// Writes what each unit has collected. A refusal ends the run with its unit's report; with
// OnFailure::return_status, what is refused is dropped without one (the run is ending already).
void write_collected_records(OnFailure on_failure = OnFailure::end_run);

// send_record for a unit that collects.
void collect_record(TextUnit& unit, const char* bytes, std::size_t count);

// Room for the next record of `unit`, of at most `count` bytes, to be put there and then sent
// with record_written; nullptr when the unit does not collect: the caller then makes the record
// elsewhere and sends it with send_record.
char* record_room(TextUnit& unit, std::size_t count);
void record_written(TextUnit& unit, std::size_t count);
// Room for up to `rows` records of `size` bytes each, one after another: how many (at least one),
// with `room` where the first goes, to be sent with rows_written; 0 when the unit does not
// collect.
std::size_t rows_room(TextUnit& unit, std::size_t size, std::size_t rows, char*& room);
void rows_written(TextUnit& unit, std::size_t rows, std::size_t size);

}  // namespace refcif
