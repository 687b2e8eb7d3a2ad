// Numbered text units: connections to the console or to named files, and the one fatal report
// that ends a run when a transfer fails and its caller does not handle the failure.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "records/fatal_report.hpp"
#include "records/record_reader.hpp"
#include "records/record_sink.hpp"
#include "records/unit_name.hpp"

namespace refcif {

// How a file is connected. `read` wants an existing file and never creates or changes one;
// `write` ("unknown") opens or creates the file for reading and writing, empties a regular file,
// and falls back to reading only when writing is refused. `write_unemptied` is `write` that
// leaves the file as it is until `empty_file`: a run opens all its outputs before it empties one.
enum class ConnectMode { read, write, write_unemptied };

struct TextUnit : UnitName {
  explicit TextUnit(int unit_number) : UnitName{unit_number, UnitKind::file, {}} {}
  // An input unit over bytes in memory, connected from the start, with `name` standing for its
  // file in reports; the bytes must outlive the unit. Tests of input use it in place of files.
  TextUnit(int unit_number, std::string_view bytes, std::string name);
  TextUnit(const TextUnit&) = delete;
  TextUnit& operator=(const TextUnit&) = delete;
  ~TextUnit();

  bool connected = false;
  bool read_only = false;
  bool emptied = false;  // by empty_file, which empties a file once
  // Where its records go.
  RecordSink sink;
  platform::Handle handle = platform::NO_HANDLE;
  // How far the bytes sent since the connection make whole CIF items (begin_item).
  platform::WrittenExtent extent;
  // Why the system refused to open the file for writing, when it is connected for reading only.
  std::string read_only_reason;
  RecordReader reader;
};

// Connects the console units to the process's standard streams.
void connect_console_input(TextUnit& unit);
void connect_console_output(TextUnit& unit);

// The name as the file layer opens it: leading and trailing blanks removed.
std::string_view without_surrounding_blanks(std::string_view file_name);

// Connects a unit to a named file; a failure ends the run with its report.
void connect(TextUnit& unit, std::string_view file_name, ConnectMode mode);

// Empties the regular file of a unit connected with `write_unemptied`, as `write` would have.
void empty_file(TextUnit& unit);

// The default file of a unit: the value of FORTnn when set, else fort.nn.
std::string default_file_name(int unit_number);
// Connects a unit to its default file. For `read` a missing file ends the run with report 29,
// or with OnFailure::return_status gives false and creates nothing.
bool connect_default(TextUnit& unit, ConnectMode mode, OnFailure on_failure = OnFailure::end_run);

// True when a file or directory of that name exists.
bool file_exists(std::string_view file_name);
// What stands at `name`, taken as given (the -o folder): a folder, something else, or nothing.
enum class PathKind { none, folder, other };
PathKind path_kind(std::string_view name);

// Ends the unit's connection, writing what it collected first (a refusal then ends the run with
// its report); the file stays as it is. Closing an unconnected unit does nothing.
void close(TextUnit& unit);

// The unit whose file gets the note of a conversion that ends early (ending_note.hpp), through
// all its connections; nullptr for none.
void note_ending_in(TextUnit* unit);

// send_record for a unit that is not connected, or connected for reading only: connects it to
// its default file first, or ends the run with the report.
void send_record_to_unready_unit(TextUnit& unit, const char* bytes, std::size_t count);
// Ends the run with the report for a write the system refused.
[[noreturn]] void report_write_failure(const TextUnit& unit);
// The same for a read or a seek of the input that the system refused.
[[noreturn]] void report_read_failure(const TextUnit& unit);

// Sends one complete record (its line end included) through the unit's sink: written at once in
// one call, or collected (see record_sink.hpp). A unit not yet connected is connected to its
// default file first. Inline: every record of the run passes here.
inline void send_record(TextUnit& unit, const char* bytes, std::size_t count) {
  if (!unit.connected || unit.read_only) {
    send_record_to_unready_unit(unit, bytes, count);
    return;
  }
  // Counted before the bytes go, for an interrupt that comes meanwhile (ending_note.hpp).
  unit.extent.sent.store(unit.extent.sent.load(std::memory_order_relaxed) + count,
                         std::memory_order_relaxed);
  switch (unit.sink.kind) {
    case SinkKind::direct:
      if (!platform::write_all(unit.handle, bytes, count)) report_write_failure(unit);
      return;
    case SinkKind::collected:
      if (!collect_record(unit.sink, bytes, count)) report_write_failure(unit);
      return;
    case SinkKind::memory: unit.sink.memory->append(bytes, count); return;
  }
}

// Records that make one CIF item only together (a title section, a loop's head and its first
// row, a row sent in pieces) are sent between begin_item and end_item, so that the note that says
// where a conversion ended goes before such an item or after it, never inside it. Items do not
// nest: the first begin_item marks the start, end_item ends the item.
inline void begin_item(TextUnit& unit) {
  platform::WrittenExtent& extent = unit.extent;
  if (extent.item_start.load(std::memory_order_relaxed) == platform::NO_ITEM)
    extent.item_start.store(extent.sent.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // Before any byte of the item goes: a handler on this thread sees the stores in order.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}
inline void end_item(TextUnit& unit) {
  // After every byte of the item has gone.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  unit.extent.item_start.store(platform::NO_ITEM, std::memory_order_relaxed);
}

// The unit's input records; a unit not yet connected is connected to its default file first.
// Returns nullptr only when that fails with OnFailure::return_status.
RecordReader* input_records(TextUnit& unit, OnFailure on_failure);

}  // namespace refcif
