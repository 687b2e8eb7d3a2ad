// Win32 implementation of the platform calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records/platform.hpp"

namespace refcif::platform {
namespace {

// One system call moves at most this many bytes; larger transfers loop.
constexpr DWORD MAX_TRANSFER = DWORD{1} << 30;

HANDLE os_handle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle our_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

bool is_directory_path(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

OpenError open_error(DWORD error, const std::string& path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return OpenError::not_found;
    // A directory cannot be opened as a file: the system says "access denied" for it.
    case ERROR_ACCESS_DENIED:
      return is_directory_path(path) ? OpenError::is_directory : OpenError::access_denied;
    case ERROR_WRITE_PROTECT: return OpenError::access_denied;
    default: return OpenError::other;
  }
}

Opened open_path(const std::string& path, DWORD access, DWORD disposition) {
  const HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {NO_HANDLE, open_error(GetLastError(), path)};
  return {our_handle(handle), OpenError::none};
}

DWORD transfer_size(std::size_t count) {
  return count > MAX_TRANSFER ? MAX_TRANSFER : static_cast<DWORD>(count);
}

// The interrupt text, in two buffers: the one the handler may be reading is never rewritten.
char interrupt_texts[2][INTERRUPT_TEXT_CAPACITY];
DWORD interrupt_sizes[2];
std::atomic<int> interrupt_text_index{-1};  // -1: none
bool interrupt_handler_set = false;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const int index = interrupt_text_index.load();
  if (index >= 0) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), interrupt_texts[index], interrupt_sizes[index],
              &written, nullptr);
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
  return SetFilePointerEx(os_handle(handle), zero, nullptr, FILE_BEGIN) &&
         SetEndOfFile(os_handle(handle));
}

bool write_all(Handle handle, const char* bytes, std::size_t count) {
  if (handle == NO_HANDLE) return count == 0;
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(os_handle(handle), bytes, transfer_size(count), &written, nullptr)) return false;
    // A synchronous write that moves nothing would repeat for ever.
    if (written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

long read_some(Handle handle, char* buffer, std::size_t capacity) {
  if (handle == NO_HANDLE) return -1;
  DWORD got = 0;
  if (!ReadFile(os_handle(handle), buffer, transfer_size(capacity), &got, nullptr)) {
    // A pipe whose writer has gone is at its end, not broken.
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<long>(got);
}

bool path_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string full_path(std::string_view name) {
  // An empty name stands for the current directory, as on other systems.
  const std::string relative = name.empty() ? std::string(".") : std::string(name);
  std::string buffer(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = GetFullPathNameA(relative.c_str(), static_cast<DWORD>(buffer.size()),
                                          buffer.data(), nullptr);
    if (length == 0) break;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    // Too small: the length asked for includes the terminating zero.
    buffer.assign(length, '\0');
  }
  // The system refuses the name: the report shows it as it was given.
  return relative;
}

const char* environment(const char* name) { return std::getenv(name); }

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
  if (bytes.empty()) {
    interrupt_text_index.store(-1);
    return;
  }
  const int next = interrupt_text_index.load() == 0 ? 1 : 0;
  const std::size_t count =
      bytes.size() < INTERRUPT_TEXT_CAPACITY ? bytes.size() : INTERRUPT_TEXT_CAPACITY;
  std::memcpy(interrupt_texts[next], bytes.data(), count);
  interrupt_sizes[next] = static_cast<DWORD>(count);
  interrupt_text_index.store(next);
  if (!interrupt_handler_set) {
    interrupt_handler_set = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
}

// Windows keeps the whole 32-bit status; its top bits mark a report of the file layer.
int exit_code(std::uint32_t status) { return static_cast<int>(status); }

}  // namespace refcif::platform
