#include "records/text_unit.hpp"

#include <algorithm>
#include <string>

#include "common/append_number.hpp"
#include "records/ending_note.hpp"
#include "records/error_stream.hpp"
#include "records/memory_files.hpp"

namespace refcif {
namespace {

NotedFile file_of(TextUnit& unit) {
  if (!unit.connected || unit.read_only) return {};
  return {unit.handle, &unit.extent,
          unit.sink.kind == SinkKind::memory ? unit.sink.memory : nullptr};
}

void attach(TextUnit& unit, platform::Handle handle, std::string path, bool read_only) {
  unit.connected = true;
  unit.read_only = read_only;
  unit.emptied = false;
  unit.sink = {};
  unit.handle = handle;
  unit.path = std::move(path);
  unit.read_only_reason.clear();
  unit.reader.attach(handle);
  unit.extent.sent.store(0);
  unit.extent.item_start.store(platform::NO_ITEM);
  noted_unit_file(unit, file_of(unit));
}

// The end of a connection. The handle goes last, once the note cannot be written to it.
void disconnect(TextUnit& unit) {
  noted_unit_file(unit, {});
  if (unit.kind == UnitKind::file) platform::close_handle(unit.handle);
  unit.connected = false;
  unit.sink = {};
  unit.reader.detach();
  unit.handle = platform::NO_HANDLE;
}

IoError report_for(platform::OpenError error, ConnectMode mode) {
  switch (error) {
    case platform::OpenError::not_found:
      return mode == ConnectMode::read ? IoError::file_not_found : IoError::open_failure;
    case platform::OpenError::access_denied: return IoError::permission_denied;
    default: return IoError::open_failure;
  }
}

}  // namespace

TextUnit::TextUnit(int unit_number, std::string_view bytes, std::string name)
    : UnitName{unit_number, UnitKind::memory, std::move(name)},
      connected(true),
      read_only(true),
      reader(bytes) {}

TextUnit::~TextUnit() {
  try {
    close(*this);
  } catch (const RunEnd&) {
    // The report of the refused write is written; a destructor has no run left to end.
  }
}

void connect_console_input(TextUnit& unit) {
  unit.kind = UnitKind::console;
  attach(unit, platform::standard_input(), "CONIN$", true);
  if (MemoryFiles* files = memory_files()) {
    const std::string_view input = files->console_input;
    unit.reader.attach(input.substr(std::min(files->console_taken, input.size())));
  }
}

void connect_console_output(TextUnit& unit) {
  unit.kind = UnitKind::console;
  attach(unit, platform::standard_output(), "CONOUT$", false);
  if (MemoryFiles* files = memory_files()) {
    unit.sink = {SinkKind::memory, nullptr, &files->console_output};
  } else {
    unit.sink = standard_output_sink();
  }
}

namespace {

// connect() for a file in memory: a missing one is not found for reading, and added for writing.
void connect_memory(TextUnit& unit, MemoryFiles& files, std::string_view name, ConnectMode mode) {
  MemoryFile* file = files.find(name);
  if (file == nullptr) {
    if (mode == ConnectMode::read) fatal_report(IoError::file_not_found, unit);
    file = &files.files.emplace_back(MemoryFile{std::string(name), {}});
  }
  unit.kind = UnitKind::memory;
  attach(unit, platform::NO_HANDLE, std::move(unit.path), mode == ConnectMode::read);
  if (mode == ConnectMode::read) {
    unit.reader.attach(file->bytes);
  } else {
    file->bytes.clear();
    unit.sink = {SinkKind::memory, nullptr, &file->bytes};
    noted_unit_file(unit, file_of(unit));
  }
}

}  // namespace

std::string_view without_surrounding_blanks(std::string_view file_name) {
  const std::size_t first = file_name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = file_name.find_last_not_of(' ');
  return file_name.substr(first, last - first + 1);
}

void connect(TextUnit& unit, std::string_view file_name, ConnectMode mode) {
  close(unit);
  unit.kind = UnitKind::file;
  // The path is kept before opening so that a failure report can name it.
  unit.path = platform::full_path(without_surrounding_blanks(file_name));
  if (MemoryFiles* files = memory_named_files()) {
    connect_memory(unit, *files, without_surrounding_blanks(file_name), mode);
    return;
  }
  if (mode == ConnectMode::read) {
    const platform::Opened opened = platform::open_for_reading(unit.path);
    if (opened.error != platform::OpenError::none)
      fatal_report(report_for(opened.error, mode), unit, platform::failure_reason());
    attach(unit, opened.handle, std::move(unit.path), true);
    return;
  }
  platform::Opened opened = platform::open_for_writing(unit.path);
  if (opened.error == platform::OpenError::access_denied) {
    // Writing refused: the file is connected for reading only, and the first write reports it,
    // with the reason the system gave now.
    std::string refused = platform::failure_reason();
    opened = platform::open_for_reading(unit.path);
    if (opened.error != platform::OpenError::none)
      fatal_report(report_for(opened.error, mode), unit, refused);
    attach(unit, opened.handle, std::move(unit.path), true);
    unit.read_only_reason = std::move(refused);
    return;
  }
  if (opened.error != platform::OpenError::none)
    fatal_report(report_for(opened.error, mode), unit, platform::failure_reason());
  attach(unit, opened.handle, std::move(unit.path), false);
  if (mode == ConnectMode::write) empty_file(unit);
}

void empty_file(TextUnit& unit) {
  if (!unit.connected || unit.read_only || unit.emptied) return;
  unit.emptied = true;
  if (unit.kind == UnitKind::memory) return;
  // Each run's files hold exactly its own records.
  if (platform::is_regular_file(unit.handle)) {
    // An empty file is not cut: ext4 takes a file cut to length zero for one being replaced, and
    // its close then starts writing out all that the run wrote to it, and waits for that.
    if (platform::file_size(unit.handle) != 0 && !platform::truncate_to_start(unit.handle))
      fatal_report(IoError::write_failure, unit, platform::failure_reason());
  }
  if (const UnitName* refused = start_collecting(unit.sink, unit, unit.handle))
    fatal_report(IoError::write_failure, *refused, platform::failure_reason());
}

std::string default_file_name(int unit_number) {
  std::string number;
  append_integer(number, unit_number);
  const std::string variable = "FORT" + number;
  if (const char* value = platform::environment(variable.c_str())) return value;
  return "fort." + number;
}

bool connect_default(TextUnit& unit, ConnectMode mode, OnFailure on_failure) {
  const std::string name = default_file_name(unit.number);
  if (mode == ConnectMode::read && on_failure == OnFailure::return_status && !file_exists(name)) {
    return false;
  }
  connect(unit, name, mode);
  return true;
}

bool file_exists(std::string_view file_name) {
  if (MemoryFiles* files = memory_named_files())
    return files->find(without_surrounding_blanks(file_name)) != nullptr;
  return platform::path_exists(platform::full_path(without_surrounding_blanks(file_name)));
}

PathKind path_kind(std::string_view name) {
  if (MemoryFiles* files = memory_named_files()) {
    for (const std::string& folder : files->folders) {
      if (folder == name) return PathKind::folder;
    }
    return files->find(name) != nullptr ? PathKind::other : PathKind::none;
  }
  const std::string path(name);
  if (platform::directory_exists(path)) return PathKind::folder;
  return platform::path_exists(path) ? PathKind::other : PathKind::none;
}

void close(TextUnit& unit) {
  if (!unit.connected) return;
  if (unit.kind == UnitKind::console && unit.number == CONSOLE_INPUT_UNIT) {
    if (MemoryFiles* files = memory_files()) files->console_taken += unit.reader.read_to();
  }
  const bool written = stop_collecting(unit.sink);
  if (written) {
    disconnect(unit);
    return;
  }
  // The report while the file is still open, for the note it tries there; then the end of the
  // connection all the same.
  struct Disconnect {
    TextUnit& unit;
    ~Disconnect() { disconnect(unit); }
  } disconnect_after{unit};
  report_write_failure(unit);
}

void note_ending_in(TextUnit* unit) {
  note_in_unit(unit, unit != nullptr ? file_of(*unit) : NotedFile{});
}

void send_record_to_unready_unit(TextUnit& unit, const char* bytes, std::size_t count) {
  if (!unit.connected) connect_default(unit, ConnectMode::write);
  if (unit.read_only) fatal_report(IoError::write_to_read_only, unit, unit.read_only_reason);
  send_record(unit, bytes, count);
}

void report_write_failure(const TextUnit& unit) {
  fatal_report(IoError::write_failure, unit, platform::failure_reason());
}

void report_read_failure(const TextUnit& unit) {
  fatal_report(IoError::read_failure, unit, platform::failure_reason());
}

RecordReader* input_records(TextUnit& unit, OnFailure on_failure) {
  // A prompt collected on the standard output must stand there before its answer is waited for.
  if (unit.kind == UnitKind::console) {
    if (const UnitName* refused = write_standard_collected())
      fatal_report(IoError::write_failure, *refused, platform::failure_reason());
  }
  if (!unit.connected && !connect_default(unit, ConnectMode::read, on_failure)) return nullptr;
  return &unit.reader;
}

}  // namespace refcif
