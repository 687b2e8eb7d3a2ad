#include "records/record_sink.hpp"

#include <cstring>
#include <memory>

namespace refcif {

namespace {

Collection files[COLLECTING_UNITS];
Collection standard_output;
Collection standard_error;
// Where the error stream's bytes go: its own collection, or the standard output's when the two
// streams are one file.
Collection* error_collection = &standard_error;
bool collecting = false;

const UnitName CONSOLE_OUTPUT_NAME{CONSOLE_OUTPUT_UNIT, UnitKind::console, "CONOUT$"};

bool is_standard(const Collection& collection) {
  return &collection == &standard_output || &collection == &standard_error;
}

// Writes what the collection holds; false when the system refuses, and then it is dropped.
bool write_out(Collection& collection) {
  if (collection.bytes.count.load() == 0) return true;
  return platform::write_collected(collection.bytes);
}

bool collect_into(Collection& collection, const char* bytes, std::size_t count) {
  if (collection.immediate) return platform::write_all(collection.bytes.handle, bytes, count);
  std::size_t size = collection.bytes.count.load();
  if (size + count > collection.capacity) {
    if (!write_out(collection)) return false;
    size = 0;
    // Longer than the room: written as it is, as in the default mode.
    if (count > collection.capacity)
      return platform::write_all(collection.bytes.handle, bytes, count);
  }
  std::memcpy(collection.bytes.bytes + size, bytes, count);
  // Counted in only once it is whole, for an interrupt that writes what is collected.
  collection.bytes.count.store(size + count, std::memory_order_release);
  return true;
}

// Collecting from now on, into a room of `capacity` bytes (not zeroed: only the pages written to
// are ever touched).
void activate(Collection& collection, const UnitName* name, platform::Handle handle,
              const platform::FileIdentity& identity, std::size_t capacity) {
  if (!collection.room || collection.capacity != capacity) {
    collection.room.reset(new char[capacity]);
    collection.capacity = capacity;
  }
  collection.bytes.handle = handle;
  collection.bytes.bytes = collection.room.get();
  collection.bytes.count.store(0);
  collection.identity = identity;
  collection.name = name;
  collection.in_use = true;
  collection.immediate = false;
  platform::watch_collected(&collection.bytes);
}

// Each record at once from now on, what was collected written first: the name of the unit
// refused then, or nullptr.
const UnitName* write_immediately(Collection& collection) {
  if (collection.immediate) return nullptr;
  const bool written = write_out(collection);
  collection.immediate = true;
  platform::forget_collected(&collection.bytes);
  return written ? nullptr : collection.name;
}

// Whether two handles may write to one file. Where the system cannot tell (a Windows pipe or
// device), two such handles may be one.
bool may_be_one_file(const platform::FileIdentity& a, const platform::FileIdentity& b) {
  if (!a.known || !b.known) return !a.known && !b.known;
  return a.device == b.device && a.file == b.file;
}

// The standard streams' collections for a run that collects: a stream on a terminal is never
// collected (its prompts and lines are for someone watching); two streams that are one file
// share one collection, which keeps the order of their records, when writing through either
// lands in the same place; else neither collects.
void collect_standard_streams() {
  const platform::Handle out = platform::standard_output();
  const platform::Handle err = platform::standard_error();
  standard_output.bytes.handle = out;
  standard_error.bytes.handle = err;
  const bool out_collects = !platform::is_terminal(out);
  const bool err_collects = !platform::is_terminal(err);
  const platform::FileIdentity out_file = platform::file_identity(out);
  const platform::FileIdentity err_file = platform::file_identity(err);
  if (out_collects && err_collects && may_be_one_file(out_file, err_file)) {
    if (out_file.known && (!out_file.regular || platform::share_position(out, err))) {
      activate(standard_output, &CONSOLE_OUTPUT_NAME, out, out_file, STANDARD_COLLECTED_BYTES);
      error_collection = &standard_output;
    }
    return;
  }
  if (out_collects)
    activate(standard_output, &CONSOLE_OUTPUT_NAME, out, out_file, STANDARD_COLLECTED_BYTES);
  if (err_collects) activate(standard_error, nullptr, err, err_file, STANDARD_COLLECTED_BYTES);
}

}  // namespace

const UnitName* collect_file_records(bool collect) {
  if (collect == collecting) return nullptr;
  collecting = collect;
  if (collect) {
    collect_standard_streams();
    return nullptr;
  }
  const UnitName* refused = write_immediately(standard_output);
  if (const UnitName* error_refused = write_immediately(standard_error); refused == nullptr)
    refused = error_refused;
  standard_output.in_use = standard_error.in_use = false;
  error_collection = &standard_error;
  return refused;
}

const UnitName* start_collecting(RecordSink& sink, const UnitName& name, platform::Handle handle) {
  sink = {};
  if (!collecting) return nullptr;
  const platform::FileIdentity identity = platform::file_identity(handle);
  // Written through another open as well: the records of both go out one by one, so that the
  // file gets them in the order they were made.
  const UnitName* refused = nullptr;
  bool written_elsewhere = false;
  for (Collection* other :
       {&files[0], &files[1], &files[2], &files[3], &standard_output, &standard_error}) {
    if (!other->in_use || !may_be_one_file(other->identity, identity)) continue;
    written_elsewhere = true;
    if (const UnitName* other_refused = write_immediately(*other); refused == nullptr)
      refused = other_refused;
  }
  static_assert(COLLECTING_UNITS == 4, "the files above");
  // Devices and pipes are written as they are, each record at once, since someone may be
  // reading them as they come.
  if (written_elsewhere || !identity.regular) return refused;
  for (Collection& collection : files) {
    if (collection.in_use) continue;
    activate(collection, &name, handle, identity, COLLECTED_BYTES);
    sink = {SinkKind::collected, &collection, nullptr};
    break;
  }
  return refused;
}

bool stop_collecting(RecordSink& sink) {
  if (sink.kind != SinkKind::collected) return true;
  Collection& collection = *sink.collected;
  sink = {};
  // The standard streams are written when collecting ends.
  if (is_standard(collection)) return true;
  const bool written = write_out(collection);
  platform::forget_collected(&collection.bytes);
  collection.in_use = false;
  collection.immediate = true;
  collection.name = nullptr;
  return written;
}

const UnitName* write_collected_records() {
  const UnitName* refused = nullptr;
  for (Collection& collection : files) {
    if (collection.in_use && !write_out(collection) && refused == nullptr)
      refused = collection.name;
  }
  if (const UnitName* standard_refused = write_standard_collected(); refused == nullptr)
    refused = standard_refused;
  return refused;
}

RecordSink standard_output_sink() {
  standard_output.bytes.handle = platform::standard_output();
  return {SinkKind::collected, &standard_output, nullptr};
}

bool send_error_bytes(const char* bytes, std::size_t count) {
  if (error_collection->immediate)
    return platform::write_all(platform::standard_error(), bytes, count);
  return collect_into(*error_collection, bytes, count);
}

const UnitName* write_standard_collected() {
  const UnitName* refused = nullptr;
  // A refusal of the error stream's own collection is reported nowhere: the report would go
  // where the write failed.
  if (!write_out(standard_output)) refused = standard_output.name;
  write_out(standard_error);
  return refused;
}

bool collect_record_slowly(Collection& collection, const char* bytes, std::size_t count) {
  return collect_into(collection, bytes, count);
}

char* collected_room(RecordSink& sink, std::size_t count, bool& refused) {
  refused = false;
  if (sink.kind != SinkKind::collected) return nullptr;
  Collection& collection = *sink.collected;
  if (collection.immediate || count > collection.capacity) return nullptr;
  if (collection.bytes.count.load() + count > collection.capacity && !write_out(collection)) {
    refused = true;
    return nullptr;
  }
  return collection.bytes.bytes + collection.bytes.count.load();
}

void collected_written(RecordSink& sink, std::size_t count) {
  platform::CollectedBytes& collected = sink.collected->bytes;
  collected.count.store(collected.count.load(std::memory_order_relaxed) + count,
                        std::memory_order_release);
}

std::size_t collected_room_left(const RecordSink& sink) {
  return sink.collected->capacity - sink.collected->bytes.count.load();
}

}  // namespace refcif
