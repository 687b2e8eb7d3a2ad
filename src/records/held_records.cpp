#include "records/held_records.hpp"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/platform.hpp"
#include "records/fatal_report.hpp"
#include "records/text_unit.hpp"

namespace refcif {
namespace {

struct HeldRecords {
  TextUnit* unit = nullptr;
  std::size_t size = 0;
  std::size_t count = 0;
  std::uint32_t ends[HELD_RECORDS];
  char bytes[HELD_BYTES];
};
// One for the process, since the order of the writes is one for all files.
HeldRecords held;

}  // namespace

void write_held_records() {
  if (held.count == 0) return;
  TextUnit& unit = *held.unit;
  const std::size_t count = held.count;
  // Emptied first: the report of a refused write writes, and must find nothing held.
  held.count = 0;
  held.size = 0;
  held.unit = nullptr;
  if (platform::write_each(unit.handle, held.bytes, held.ends, count) != count)
    fatal_report(IoError::write_failure, unit, platform::failure_reason());
}

void hold_record(TextUnit& unit, const char* bytes, std::size_t count) {
  if (held.count > 0 && (held.unit != &unit || held.count == HELD_RECORDS ||
                         held.size + count > HELD_BYTES || count > HELD_RECORD_MAX)) {
    write_held_records();
  }
  if (count > HELD_RECORD_MAX) {
    if (!platform::write_all(unit.handle, bytes, count))
      fatal_report(IoError::write_failure, unit, platform::failure_reason());
    return;
  }
  held.unit = &unit;
  std::memcpy(held.bytes + held.size, bytes, count);
  hold_written(count);
}

char* record_room(TextUnit& unit, std::size_t count) {
  if (!unit.connected || !unit.holds_records || unit.read_only || count > HELD_RECORD_MAX)
    return nullptr;
  if (held.count > 0 &&
      (held.unit != &unit || held.count == HELD_RECORDS || held.size + count > HELD_BYTES)) {
    write_held_records();
  }
  held.unit = &unit;
  return held.bytes + held.size;
}

void hold_written(std::size_t count) {
  assert(held.unit != nullptr && held.size + count <= HELD_BYTES);
  held.size += count;
  held.ends[held.count++] = static_cast<std::uint32_t>(held.size);
}

bool holds_records_of(const TextUnit& unit) { return held.count > 0 && held.unit == &unit; }

}  // namespace refcif
