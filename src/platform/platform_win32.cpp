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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.hpp"

namespace refcif::platform {
namespace {

// One system call moves at most this many bytes; larger transfers loop.
constexpr DWORD MAX_TRANSFER = DWORD{1} << 30;

// The last file call that failed, for failure_reason: its system error code, or the C library's
// error number where the code alone says too little (a directory opened as a file).
DWORD last_failure = 0;
int last_failure_errno = 0;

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
    default: return 0;
  }
}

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
      return is_directory_path(path) ? OpenError::other : OpenError::access_denied;
    case ERROR_WRITE_PROTECT: return OpenError::access_denied;
    default: return OpenError::other;
  }
}

Opened open_path(const std::string& path, DWORD access, DWORD disposition) {
  const HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (SetFilePointerEx(os_handle(handle), zero, nullptr, FILE_BEGIN) &&
      SetEndOfFile(os_handle(handle))) {
    return true;
  }
  note_failure(GetLastError());
  return false;
}

bool write_all(Handle handle, const char* bytes, std::size_t count) {
  if (handle == NO_HANDLE) return count == 0;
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
  if (length == 0) return "system error " + std::to_string(last_failure);
  return std::string(text, length);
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

// Windows keeps the whole 32-bit status; its top bits mark a report of the file layer.
int exit_code(std::uint32_t status) { return static_cast<int>(status); }

}  // namespace refcif::platform
