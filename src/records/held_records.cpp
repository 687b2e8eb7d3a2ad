#include "records/held_records.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/platform.hpp"
#include "records/fatal_report.hpp"
#include "records/text_unit.hpp"

namespace refcif {
namespace {

// The files whose records may be held at once: the output, the diagnostics and two more.
constexpr std::size_t HELD_UNITS = 4;

struct HeldRecords {
  TextUnit* units[HELD_UNITS] = {};
  std::size_t unit_count = 0;
  std::size_t size = 0;
  std::size_t count = 0;
  std::uint8_t unit_of[HELD_RECORDS];  // of each record, an index into units
  std::uint32_t ends[HELD_RECORDS];
  char bytes[HELD_BYTES];
};
// One for the process, since the order of the writes is one for all files.
HeldRecords held;

// The index of `unit` among the held units, added when there is room; HELD_UNITS when not.
// The error stream, which has no unit, is held as nullptr.
std::size_t unit_index(TextUnit* unit) {
  for (std::size_t i = 0; i < held.unit_count; ++i) {
    if (held.units[i] == unit) return i;
  }
  if (held.unit_count == HELD_UNITS) return HELD_UNITS;
  held.units[held.unit_count] = unit;
  return held.unit_count++;
}

// Makes room for a record of `count` bytes of `unit`, writing what is held when there is none,
// and gives the record's unit index.
std::size_t make_room(TextUnit* unit, std::size_t count) {
  if (held.count == HELD_RECORDS || held.size + count > HELD_BYTES) write_held_records();
  // Most records follow one of the same file.
  if (held.count > 0 && held.units[held.unit_of[held.count - 1]] == unit)
    return held.unit_of[held.count - 1];
  std::size_t index = unit_index(unit);
  if (index == HELD_UNITS) {
    write_held_records();
    index = unit_index(unit);
  }
  return index;
}

// The error stream's lines, each written whatever became of the one before.
void write_error_records(const char* bytes, std::size_t first, const std::uint32_t* ends,
                         std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    platform::write_all(platform::standard_error(), bytes + first, ends[i] - first);
    first = ends[i];
  }
}

std::size_t next_unit = 0;  // the unit index of the record being written into the room

}  // namespace

void write_held_records() {
  if (held.count == 0) return;
  const std::size_t count = held.count;
  TextUnit* units[HELD_UNITS];
  std::memcpy(units, held.units, sizeof units);
  // Emptied first: the report of a refused write writes, and must find nothing held. The bytes,
  // ends and units stay where they are until the next record is held, after the writes.
  held.count = 0;
  held.size = 0;
  held.unit_count = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < count;) {
    // A run of records of one unit, in one loop of write calls.
    std::size_t end = i + 1;
    while (end < count && held.unit_of[end] == held.unit_of[i]) ++end;
    TextUnit* const unit = units[held.unit_of[i]];
    if (unit == nullptr) {
      write_error_records(held.bytes, first, held.ends + i, end - i);
    } else if (platform::write_each(unit->handle, held.bytes, first, held.ends + i, end - i) !=
               end - i) {
      fatal_report(IoError::write_failure, *unit, platform::failure_reason());
    }
    first = held.ends[end - 1];
    i = end;
  }
}

void hold_record(TextUnit& unit, const char* bytes, std::size_t count) {
  if (count > HELD_RECORD_MAX) {
    write_held_records();
    if (!platform::write_all(unit.handle, bytes, count))
      fatal_report(IoError::write_failure, unit, platform::failure_reason());
    return;
  }
  next_unit = make_room(&unit, count);
  std::memcpy(held.bytes + held.size, bytes, count);
  hold_written(count);
}

void hold_error_record(const char* bytes, std::size_t count) {
  if (count > HELD_RECORD_MAX) {
    write_held_records();
    platform::write_all(platform::standard_error(), bytes, count);
    return;
  }
  next_unit = make_room(nullptr, count);
  std::memcpy(held.bytes + held.size, bytes, count);
  hold_written(count);
}

char* record_room(TextUnit& unit, std::size_t count) {
  if (!unit.connected || !unit.holds_records || unit.read_only || count > HELD_RECORD_MAX)
    return nullptr;
  next_unit = make_room(&unit, count);
  return held.bytes + held.size;
}

char* error_record_room(std::size_t count) {
  if (count > HELD_RECORD_MAX) return nullptr;
  next_unit = make_room(nullptr, count);
  return held.bytes + held.size;
}

void hold_written(std::size_t count) {
  assert(held.size + count <= HELD_BYTES && held.count < HELD_RECORDS);
  held.size += count;
  held.unit_of[held.count] = static_cast<std::uint8_t>(next_unit);
  held.ends[held.count++] = static_cast<std::uint32_t>(held.size);
}

std::size_t rows_room(TextUnit& unit, std::size_t size, std::size_t rows, char*& room) {
  room = record_room(unit, size);
  if (room == nullptr) return 0;
  return std::min({rows, (HELD_BYTES - held.size) / size, HELD_RECORDS - held.count});
}

void hold_rows(std::size_t rows, std::size_t size) {
  assert(held.size + rows * size <= HELD_BYTES && held.count + rows <= HELD_RECORDS);
  const auto unit = static_cast<std::uint8_t>(next_unit);
  for (std::size_t k = 0; k < rows; ++k) {
    held.size += size;
    held.unit_of[held.count] = unit;
    held.ends[held.count++] = static_cast<std::uint32_t>(held.size);
  }
}

bool holds_records_of(const TextUnit& unit) {
  for (std::size_t i = 0; i < held.unit_count; ++i) {
    if (held.units[i] == &unit) return held.count > 0;
  }
  return false;
}

}  // namespace refcif
