#include "records/held_records.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>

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
// Three rooms for the process, since the order of the writes is one for all files: while the
// writer thread writes one, the next full one waits for it, and the program fills the third.
// The writer then goes from one room to the next without waiting for the program.
constexpr std::uint64_t ROOMS = 3;
HeldRecords rooms[ROOMS];
HeldRecords* held = &rooms[0];  // the room being filled

void empty(HeldRecords& room) {
  room.count = 0;
  room.size = 0;
  room.unit_count = 0;
}

// The unit whose record the system refused, and why; no unit when none was.
struct Refusal {
  TextUnit* unit = nullptr;
  std::string reason;
};

// The error stream's lines, each written whatever became of the one before.
void write_error_records(const char* bytes, std::size_t first, const std::uint32_t* ends,
                         std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    platform::write_all(platform::standard_error(), bytes + first, ends[i] - first);
    first = ends[i];
  }
}

// Writes the room's records in order, up to the first one the system refuses.
Refusal write_room(const HeldRecords& room) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < room.count;) {
    // A run of records of one unit, in one loop of write calls.
    std::size_t end = i + 1;
    while (end < room.count && room.unit_of[end] == room.unit_of[i]) ++end;
    TextUnit* const unit = room.units[room.unit_of[i]];
    if (unit == nullptr) {
      write_error_records(room.bytes, first, room.ends + i, end - i);
    } else if (platform::write_each(unit->handle, room.bytes, first, room.ends + i, end - i) !=
               end - i) {
      return {unit, platform::failure_reason()};
    }
    first = room.ends[end - 1];
    i = end;
  }
  return {};
}

// The writer thread. Rooms are filled in turn: room n % ROOMS is the n-th, and the one being
// filled is room `handed` % ROOMS. `handed`, `written`, `stop` and `refusal` are shared, under
// the platform's writer lock while a thread runs.
struct Writer {
  bool running = false;       // the program's own note: started and not yet joined
  bool unavailable = false;   // the system started none: the rooms are written here
  std::uint64_t handed = 0;   // rooms filled: handed over, or written by the program
  std::uint64_t written = 0;  // of them, rooms written (or dropped after a refusal)
  bool stop = false;
  // The first refusal since the program last looked: the rooms after it are dropped.
  Refusal refusal;
};
Writer writer;

void write_on_thread(void*) {
  platform::lock_writer();
  for (;;) {
    while (writer.written == writer.handed && !writer.stop)
      platform::wait_for(platform::Waiter::writer);
    if (writer.written == writer.handed) break;
    const HeldRecords& room = rooms[writer.written % ROOMS];
    const bool dropped = writer.refusal.unit != nullptr;
    platform::unlock_writer();
    Refusal refusal = dropped ? Refusal{} : write_room(room);
    platform::lock_writer();
    if (refusal.unit != nullptr) writer.refusal = std::move(refusal);
    ++writer.written;
    platform::wake(platform::Waiter::program);
  }
  platform::unlock_writer();
}

// The report of a refused record ends the run. What was held after it is dropped first, as it
// would never have been written, and the report must find nothing held.
void report_refusal(const Refusal& refusal) {
  empty(*held);
  fatal_report(IoError::write_failure, *refusal.unit, refusal.reason);
}

// Waits until at most `in_flight` of the rooms handed over are left to write; after a refusal,
// until all are, and reports it.
void wait_for_writer(std::uint64_t in_flight) {
  if (!writer.running) return;
  platform::lock_writer();
  while (writer.handed - writer.written > in_flight ||
         (writer.refusal.unit != nullptr && writer.written != writer.handed)) {
    platform::wait_for(platform::Waiter::program);
  }
  Refusal refusal = std::move(writer.refusal);
  writer.refusal = {};
  platform::unlock_writer();
  if (refusal.unit != nullptr) report_refusal(refusal);
}

// Goes on in the next room, which the writer has written.
void go_on_in_next_room() {
  held = &rooms[writer.handed % ROOMS];
  empty(*held);
}

// Writes the room being filled on the program's own thread, when the writer has nothing left to
// write (or there is none).
void write_here() {
  HeldRecords& full = *held;
  if (writer.running) platform::lock_writer();
  ++writer.handed;
  ++writer.written;
  if (writer.running) platform::unlock_writer();
  // The report of a refusal holds its lines in the next room.
  go_on_in_next_room();
  const Refusal refusal = write_room(full);
  if (refusal.unit != nullptr) report_refusal(refusal);
}

// Hands the room being filled to the writer thread (started the first time), waiting while two
// are still to be written, and goes on in the next.
void hand_over() {
  if (!writer.running && !writer.unavailable) {
    writer.running = platform::start_writer(write_on_thread, nullptr);
    writer.unavailable = !writer.running;
  }
  if (!writer.running) {
    write_here();
    return;
  }
  wait_for_writer(ROOMS - 2);
  platform::lock_writer();
  ++writer.handed;
  platform::wake(platform::Waiter::writer);
  platform::unlock_writer();
  go_on_in_next_room();
}

// The index of `unit` among the held units, added when there is room; HELD_UNITS when not.
// The error stream, which has no unit, is held as nullptr.
std::size_t unit_index(TextUnit* unit) {
  for (std::size_t i = 0; i < held->unit_count; ++i) {
    if (held->units[i] == unit) return i;
  }
  if (held->unit_count == HELD_UNITS) return HELD_UNITS;
  held->units[held->unit_count] = unit;
  return held->unit_count++;
}

// Makes room for a record of `count` bytes of `unit`, handing over what is held when there is
// none, and gives the record's unit index.
std::size_t make_room(TextUnit* unit, std::size_t count) {
  if (held->count == HELD_RECORDS || held->size + count > HELD_BYTES) hand_over();
  // Most records follow one of the same file.
  if (held->count > 0 && held->units[held->unit_of[held->count - 1]] == unit)
    return held->unit_of[held->count - 1];
  std::size_t index = unit_index(unit);
  if (index == HELD_UNITS) {
    hand_over();
    index = unit_index(unit);
  }
  return index;
}

std::size_t next_unit = 0;  // the unit index of the record being written into the room

}  // namespace

void write_held_records() {
  // What the writer was handed first; the rest is written here rather than handed over too,
  // which would make the program wait for the thread to wake up at every console line.
  wait_for_writer(0);
  if (held->count > 0) write_here();
}

void end_writer() {
  // The thread ends whatever the report: it must not outlive the files it may write to.
  struct Join {
    ~Join() {
      if (!writer.running) return;
      platform::lock_writer();
      while (writer.written != writer.handed) platform::wait_for(platform::Waiter::program);
      writer.stop = true;
      platform::wake(platform::Waiter::writer);
      platform::unlock_writer();
      platform::join_writer();
      writer.running = false;
      writer.stop = false;
      writer.refusal = {};
    }
  } join;
  write_held_records();
}

void hold_record(TextUnit& unit, const char* bytes, std::size_t count) {
  if (count > HELD_RECORD_MAX) {
    write_held_records();
    if (!platform::write_all(unit.handle, bytes, count))
      fatal_report(IoError::write_failure, unit, platform::failure_reason());
    return;
  }
  next_unit = make_room(&unit, count);
  std::memcpy(held->bytes + held->size, bytes, count);
  hold_written(count);
}

void hold_error_record(const char* bytes, std::size_t count) {
  if (count > HELD_RECORD_MAX) {
    write_held_records();
    platform::write_all(platform::standard_error(), bytes, count);
    return;
  }
  next_unit = make_room(nullptr, count);
  std::memcpy(held->bytes + held->size, bytes, count);
  hold_written(count);
}

char* record_room(TextUnit& unit, std::size_t count) {
  if (!unit.connected || !unit.holds_records || unit.read_only || count > HELD_RECORD_MAX)
    return nullptr;
  next_unit = make_room(&unit, count);
  return held->bytes + held->size;
}

char* error_record_room(std::size_t count) {
  if (count > HELD_RECORD_MAX) return nullptr;
  next_unit = make_room(nullptr, count);
  return held->bytes + held->size;
}

void hold_written(std::size_t count) {
  HeldRecords& room = *held;
  assert(room.size + count <= HELD_BYTES && room.count < HELD_RECORDS);
  room.size += count;
  room.unit_of[room.count] = static_cast<std::uint8_t>(next_unit);
  room.ends[room.count++] = static_cast<std::uint32_t>(room.size);
}

std::size_t rows_room(TextUnit& unit, std::size_t size, std::size_t rows, char*& room) {
  room = record_room(unit, size);
  if (room == nullptr) return 0;
  return std::min({rows, (HELD_BYTES - held->size) / size, HELD_RECORDS - held->count});
}

void hold_rows(std::size_t rows, std::size_t size) {
  HeldRecords& room = *held;
  assert(room.size + rows * size <= HELD_BYTES && room.count + rows <= HELD_RECORDS);
  const auto unit = static_cast<std::uint8_t>(next_unit);
  for (std::size_t k = 0; k < rows; ++k) {
    room.size += size;
    room.unit_of[room.count] = unit;
    room.ends[room.count++] = static_cast<std::uint32_t>(room.size);
  }
}

bool holds_records_of(const TextUnit& unit) {
  if (writer.running) {
    // Records of the unit may be on their way.
    platform::lock_writer();
    const bool writing = writer.written != writer.handed;
    platform::unlock_writer();
    if (writing) return true;
  }
  for (std::size_t i = 0; i < held->unit_count; ++i) {
    if (held->units[i] == &unit) return held->count > 0;
  }
  return false;
}

}  // namespace refcif
