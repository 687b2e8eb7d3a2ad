// Win32 implementation of the platform calls. The program's text is UTF-8; the system is asked
// with the wide calls, so that a name means the same file whatever the code pages are. A console
// is read and written as UTF-16 through the console calls; redirected streams pass bytes as they
// are.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/ascii_classes.hpp"
#include "common/text_builder.hpp"
#include "platform/ending_note_slots.hpp"
#include "platform/interrupt_text.hpp"
#include "platform/platform.hpp"
#include "platform/platform_utf16.hpp"

// The C runtime's own splitting of the wide command line (msvcrt.dll exports it; mingw-w64
// declares it only for its start-up code).
struct RefcifStartupInfo {
  int new_mode;
};
extern "C" __declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv,
                                                            wchar_t*** environment, int wildcards,
                                                            RefcifStartupInfo* info);

namespace refcif::platform {
namespace {

// One system call moves at most this many bytes; larger transfers loop.
constexpr DWORD MAX_TRANSFER = DWORD{1} << 30;

// The last file call that failed, for failure_reason: its system error code, or the C library's
// error number where the code alone says too little (a directory opened as a file).
thread_local DWORD last_failure = 0;
thread_local int last_failure_errno = 0;

void note_failure(DWORD code, int error = 0) {
  last_failure = code;
  last_failure_errno = error;
}

// The C library's error number for the codes it has words for, so that a reason reads as it does
// on other systems; 0 for the others, which get the system's own message.
int errno_for(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    default: return 0;
  }
}

HANDLE os_handle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle our_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide calls take UTF-16 units");
const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
wchar_t* wide(std::u16string& text) { return reinterpret_cast<wchar_t*>(text.data()); }

// The console streams, read and written as UTF-16 through the console calls.
struct ConsoleInput {
  static constexpr std::size_t UNITS = 1024;
  HANDLE handle = nullptr;  // nullptr: the standard input is no console
  Utf16Carry carry;
  bool at_line_start = true;
  char16_t units[UNITS];
  char bytes[3 * UNITS + 8];  // at most three bytes for each unit and for a carried one
  std::size_t pos = 0;
  std::size_t end = 0;
};

struct ConsoleOutput {
  HANDLE handle = nullptr;  // nullptr: the stream is no console
  Utf8Carry carry;
};

ConsoleInput console_input;
ConsoleOutput console_outputs[2];  // the standard output and the standard error

HANDLE console_or_null(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

ConsoleOutput* console_output(HANDLE handle) {
  for (ConsoleOutput& output : console_outputs) {
    if (output.handle != nullptr && output.handle == handle) return &output;
  }
  return nullptr;
}

long read_console(ConsoleInput& console, char* buffer, std::size_t capacity) {
  while (console.pos == console.end) {
    DWORD got = 0;
    if (!ReadConsoleW(console.handle, console.units, static_cast<DWORD>(std::size(console.units)),
                      &got, nullptr)) {
      return -1;
    }
    // The end of the input. A high surrogate still carried never got its pair: no character.
    if (got == 0) return 0;
    // A line typed as Ctrl+Z ends the input, as ReadFile on a console has it.
    if (console.at_line_start && !console.carry.held && console.units[0] == 0x1A) return 0;
    const Converted converted = utf16_piece_to_utf8(console.carry, {console.units, got},
                                                    console.bytes, sizeof console.bytes);
    assert(converted.read == got);
    console.pos = 0;
    console.end = converted.written;
    if (converted.written > 0) console.at_line_start = console.bytes[converted.written - 1] == '\n';
  }
  const std::size_t count = std::min(capacity, console.end - console.pos);
  std::memcpy(buffer, console.bytes + console.pos, count);
  console.pos += count;
  return static_cast<long>(count);
}

bool write_units(HANDLE handle, const char16_t* units, std::size_t count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, units, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return false;
    }
    units += written;
    count -= written;
  }
  return true;
}

// A character cut short at the end of a write waits for the rest of it, as on a terminal that
// reads UTF-8; it is shown as U+FFFD when the next write does not go on with it.
bool write_console(ConsoleOutput& console, const char* bytes, std::size_t count) {
  char16_t units[1024];
  while (count > 0) {
    const Converted converted =
        utf8_piece_to_utf16(console.carry, {bytes, count}, units, std::size(units));
    if (!write_units(console.handle, units, converted.written)) return false;
    bytes += converted.read;
    count -= converted.read;
  }
  return true;
}

bool is_directory_path(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(to_utf16(path)));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

OpenError open_error(DWORD error, const std::string& path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return OpenError::not_found;
    // A directory cannot be opened as a file: the system says "access denied" for it.
    case ERROR_ACCESS_DENIED:
      return is_directory_path(path) ? OpenError::other : OpenError::access_denied;
    case ERROR_WRITE_PROTECT: return OpenError::access_denied;
    default: return OpenError::other;
  }
}

Opened open_path(const std::string& path, DWORD access, DWORD disposition) {
  const HANDLE handle =
      CreateFileW(wide(to_utf16(path)), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const OpenError error = open_error(code, path);
    note_failure(code, code == ERROR_ACCESS_DENIED && error == OpenError::other ? EISDIR : 0);
    return {NO_HANDLE, error};
  }
  return {our_handle(handle), OpenError::none};
}

DWORD transfer_size(std::size_t count) {
  return count > MAX_TRANSFER ? MAX_TRANSFER : static_cast<DWORD>(count);
}

InterruptText interrupt_text;
bool interrupt_handler_set = false;

// The collected bytes a console event writes before the process ends.
std::atomic<CollectedBytes*> watched[WATCHED_MAX];

// The console's handler runs on a thread of its own. Every write of the program takes this lock,
// and so does the handler, which keeps it until the process ends: the handler never writes bytes
// that the program is writing too, and the program writes nothing after the handler's note. A
// critical section, since a collected write takes it twice (write_collected, then write_all).
struct WriteLock {
  CRITICAL_SECTION section;
  WriteLock() { InitializeCriticalSection(&section); }
};
WriteLock write_lock;

class HeldWrites {
 public:
  HeldWrites() { EnterCriticalSection(&write_lock.section); }
  ~HeldWrites() { LeaveCriticalSection(&write_lock.section); }
  HeldWrites(const HeldWrites&) = delete;
  HeldWrites& operator=(const HeldWrites&) = delete;
};

// The note a console event writes last to the output; the handler holds the lock while it reads.
EndingNoteSlots ending_note;

std::string_view event_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    default: return "the console closed";
  }
}

void write_to(HANDLE handle, const char* bytes, std::size_t count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, transfer_size(count), &written, nullptr) || written == 0) return;
    bytes += written;
    count -= written;
  }
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // Held until the process ends: the program writes nothing of its own after these.
  EnterCriticalSection(&write_lock.section);
  for (const std::atomic<CollectedBytes*>& slot : watched) {
    if (const CollectedBytes* collected = slot.load()) {
      write_to(os_handle(collected->handle), collected->bytes, collected->count.load());
    }
  }
  const EndingNote* note = ending_note.current();
  const bool noted = note != nullptr && place_after_whole_items(note->handle, *note->extent);
  if (noted) {
    NoteRecord record;
    ending_note.make_record(*note, event_name(event), record);
    write_to(os_handle(note->handle), record.text, record.size);
  }
  const std::string_view text = interrupt_text.current();
  if (!text.empty() && event != CTRL_CLOSE_EVENT) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
  }
  // The console's count after the note, as after a report; a closed console has none.
  if (noted && event != CTRL_CLOSE_EVENT) {
    NoteRecord line;
    ending_note.make_console_line(*note, line);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.text, static_cast<DWORD>(line.size), &written,
              nullptr);
  }
  // Not handled: the system's own handler ends the process as an interrupt does.
  return FALSE;
}

}  // namespace

void start() {
  // The program writes its own CR LF line ends and drops the CR of typed lines itself, so the
  // C runtime must pass every byte through unchanged.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The progress line erases itself with an escape sequence, which a console has to interpret.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    SetConsoleMode(error, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  console_input.handle = console_or_null(STD_INPUT_HANDLE);
  console_outputs[0].handle = console_or_null(STD_OUTPUT_HANDLE);
  console_outputs[1].handle = console_or_null(STD_ERROR_HANDLE);
}

std::span<const char* const> arguments(int argc, char** argv) {
  static std::vector<std::string> texts;
  static std::vector<const char*> pointers;
  int count = 0;
  wchar_t** wide_arguments = nullptr;
  wchar_t** wide_environment = nullptr;
  RefcifStartupInfo info{0};
  // The same rules split the wide command line as split the one behind argv; like the start-up
  // code, no wildcards are expanded.
  if (__wgetmainargs(&count, &wide_arguments, &wide_environment, 0, &info) < 0 ||
      wide_arguments == nullptr || count != argc) {
    return {argv, static_cast<std::size_t>(argc)};
  }
  texts.clear();
  for (int i = 0; i < count; ++i) {
    const auto* units = reinterpret_cast<const char16_t*>(wide_arguments[i]);
    texts.push_back(to_utf8(units));
  }
  pointers.clear();
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  return {pointers.data(), pointers.size()};
}

Opened open_for_reading(const std::string& path) {
  return open_path(path, GENERIC_READ, OPEN_EXISTING);
}

Opened open_for_writing(const std::string& path) {
  return open_path(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
}

void close_handle(Handle handle) {
  if (handle != NO_HANDLE) CloseHandle(os_handle(handle));
}

bool is_regular_file(Handle handle) {
  return handle != NO_HANDLE && GetFileType(os_handle(handle)) == FILE_TYPE_DISK;
}

FileIdentity file_identity(Handle handle) {
  // Pipes and devices have no file index to tell them apart: their identity stays unknown.
  BY_HANDLE_FILE_INFORMATION info;
  if (!is_regular_file(handle) || !GetFileInformationByHandle(os_handle(handle), &info)) return {};
  return {true, true, info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool share_position(Handle a, Handle b) {
  // Handles duplicated from one open share its file pointer: a step of one moves the other. The
  // step is taken back at once, before anything is written.
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER at;
  LARGE_INTEGER other;
  if (!SetFilePointerEx(os_handle(a), zero, &at, FILE_CURRENT) ||
      !SetFilePointerEx(os_handle(b), zero, &other, FILE_CURRENT) || at.QuadPart != other.QuadPart)
    return false;
  LARGE_INTEGER step;
  step.QuadPart = at.QuadPart + 1;
  if (!SetFilePointerEx(os_handle(a), step, nullptr, FILE_BEGIN)) return false;
  const bool shared =
      SetFilePointerEx(os_handle(b), zero, &other, FILE_CURRENT) && other.QuadPart == step.QuadPart;
  SetFilePointerEx(os_handle(a), at, nullptr, FILE_BEGIN);
  return shared;
}

std::uint64_t file_size(Handle handle) {
  LARGE_INTEGER size;
  if (!is_regular_file(handle) || !GetFileSizeEx(os_handle(handle), &size) || size.QuadPart < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool truncate_to_start(Handle handle) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (SetFilePointerEx(os_handle(handle), zero, nullptr, FILE_BEGIN) &&
      SetEndOfFile(os_handle(handle))) {
    return true;
  }
  note_failure(GetLastError());
  return false;
}

bool write_all(Handle handle, const char* bytes, std::size_t count) {
  if (handle == NO_HANDLE) return count == 0;
  const HeldWrites held;
  if (ConsoleOutput* console = console_output(os_handle(handle))) {
    return write_console(*console, bytes, count);
  }
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(os_handle(handle), bytes, transfer_size(count), &written, nullptr)) {
      note_failure(GetLastError());
      return false;
    }
    // A synchronous write that moves nothing would repeat for ever.
    if (written == 0) {
      note_failure(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

long read_some(Handle handle, char* buffer, std::size_t capacity) {
  if (handle == NO_HANDLE) return -1;
  if (console_input.handle != nullptr && os_handle(handle) == console_input.handle) {
    return read_console(console_input, buffer, capacity);
  }
  DWORD got = 0;
  if (!ReadFile(os_handle(handle), buffer, transfer_size(capacity), &got, nullptr)) {
    // A pipe whose writer has gone is at its end, not broken.
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    note_failure(error);
    return -1;
  }
  return static_cast<long>(got);
}

std::string failure_reason() {
  const int error = last_failure_errno != 0 ? last_failure_errno : errno_for(last_failure);
  if (error != 0) return std::strerror(error);
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                last_failure, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                                sizeof text, nullptr);
  // The message ends with a point and a line end, which a reason in a report does without.
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) {
    TextBuilder<32> reason;  // "system error " and a DWORD's ten digits at most
    reason.append_all("system error ", last_failure);
    return std::string(reason.view());
  }
  return std::string(text, length);
}

bool seek_to(Handle handle, std::uint64_t offset) {
  if (GetFileType(os_handle(handle)) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER target;
  target.QuadPart = static_cast<LONGLONG>(offset);
  if (SetFilePointerEx(os_handle(handle), target, nullptr, FILE_BEGIN)) return true;
  note_failure(GetLastError());
  return false;
}

bool directory_exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(to_utf16(path)));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool make_directory(const std::string& path) {
  if (CreateDirectoryW(wide(to_utf16(path)), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS && directory_exists(path)) return true;
  note_failure(error);
  return false;
}

bool remove_file(const std::string& path) {
  if (DeleteFileW(wide(to_utf16(path)))) return true;
  note_failure(GetLastError());
  return false;
}

std::vector<std::string> directory_files(const std::string& path, std::string_view suffix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(wide(to_utf16(path + "\\*")), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    std::string name = to_utf8(reinterpret_cast<const char16_t*>(found.cFileName));
    // Names are compared without regard to case on Windows, as the system does.
    if (name.size() <= suffix.size() || !ends_with_ignoring_case(name, suffix)) continue;
    names.push_back(std::move(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string_view path_separators() { return "\\/:"; }

bool path_exists(const std::string& path) {
  return GetFileAttributesW(wide(to_utf16(path))) != INVALID_FILE_ATTRIBUTES;
}

std::string full_path(std::string_view name) {
  // An empty name stands for the current directory, as on other systems.
  const std::string relative = name.empty() ? std::string(".") : std::string(name);
  const std::u16string wide_relative = to_utf16(relative);
  std::u16string buffer(MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = GetFullPathNameW(wide(wide_relative), static_cast<DWORD>(buffer.size()),
                                          wide(buffer), nullptr);
    if (length == 0) break;
    if (length < buffer.size()) {
      buffer.resize(length);
      return to_utf8(buffer);
    }
    // Too small: the length asked for includes the terminating zero.
    buffer.assign(length, u'\0');
  }
  // The system refuses the name: the report shows it as it was given.
  return relative;
}

const char* environment(const char* name) {
  static std::string value;
  const std::u16string wide_name = to_utf16(name);
  std::u16string buffer(256, u'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide(wide_name), wide(buffer), static_cast<DWORD>(buffer.size()));
    // An empty value gives 0 as well, without an error.
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
    if (length < buffer.size()) {
      buffer.resize(length);
      value = to_utf8(buffer);
      return value.c_str();
    }
    // Too small: the length asked for includes the terminating zero.
    buffer.assign(length, u'\0');
  }
  return nullptr;
}

Handle standard_input() { return our_handle(GetStdHandle(STD_INPUT_HANDLE)); }
Handle standard_output() { return our_handle(GetStdHandle(STD_OUTPUT_HANDLE)); }
Handle standard_error() { return our_handle(GetStdHandle(STD_ERROR_HANDLE)); }

bool is_terminal(Handle handle) {
  DWORD mode = 0;
  return handle != NO_HANDLE && GetConsoleMode(os_handle(handle), &mode) != 0;
}

int terminal_columns(Handle handle) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (handle == NO_HANDLE || !GetConsoleScreenBufferInfo(os_handle(handle), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool terminal_erases_lines(Handle handle) {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  // start() asked the console to interpret escape sequences; an older console refuses.
  DWORD mode = 0;
  return handle != NO_HANDLE && GetConsoleMode(os_handle(handle), &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void set_interrupt_text(std::string_view bytes) {
  interrupt_text.set(bytes);
  if (!bytes.empty() && !interrupt_handler_set) {
    interrupt_handler_set = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
}

std::string_view current_interrupt_text() { return interrupt_text.current(); }

// Windows keeps the whole 32-bit status; its top bits mark a report of the file layer.
int exit_code(std::uint32_t status) { return static_cast<int>(status); }

void watch_collected(CollectedBytes* collected) {
  for (std::atomic<CollectedBytes*>& slot : watched) {
    CollectedBytes* expected = nullptr;
    if (slot.compare_exchange_strong(expected, collected)) break;
  }
  if (!interrupt_handler_set) {
    interrupt_handler_set = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
}

void forget_collected(CollectedBytes* collected) {
  for (std::atomic<CollectedBytes*>& slot : watched) {
    CollectedBytes* expected = collected;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

std::size_t watched_collected(CollectedBytes* sets[WATCHED_MAX]) {
  std::size_t count = 0;
  for (const std::atomic<CollectedBytes*>& slot : watched) {
    if (CollectedBytes* collected = slot.load()) sets[count++] = collected;
  }
  return count;
}

// The console's handler runs on a thread of its own: the lock keeps it from writing bytes that
// the program is writing too.
bool write_collected(CollectedBytes& collected) {
  const HeldWrites held;
  const bool written = write_all(collected.handle, collected.bytes, collected.count.load());
  collected.count.store(0);
  return written;
}

bool place_after_whole_items(Handle handle, const WrittenExtent& extent) {
  const std::uint64_t sent = extent.sent.load();
  const std::uint64_t item_start = extent.item_start.load();
  const std::uint64_t end = std::min(item_start, sent);
  if (handle == NO_HANDLE) return false;
  if (!is_regular_file(handle)) return end == sent;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(os_handle(handle), &size) || size.QuadPart < 0) return false;
  // Bytes counted as sent but not yet in the file are not waited for: the note goes where the
  // file ends.
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(std::min(static_cast<std::uint64_t>(size.QuadPart), end));
  if (!SetFilePointerEx(os_handle(handle), at, nullptr, FILE_BEGIN)) return false;
  return at.QuadPart == size.QuadPart || SetEndOfFile(os_handle(handle));
}

void set_ending_note(Handle handle, const WrittenExtent* extent, const EndingNoteText& text) {
  {
    const HeldWrites held;
    ending_note.set(handle, extent, text);
  }
  if (handle != NO_HANDLE && !interrupt_handler_set) {
    interrupt_handler_set = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
}

void set_ending_note_count(std::uint64_t count) { ending_note.set_count(count); }

}  // namespace refcif::platform
