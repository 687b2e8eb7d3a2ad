// What the fuzz targets share: a private scratch directory per process, files written there
// with plain system calls, and the one way a broken invariant is reported.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace refcif::fuzz {

// Writes through the sanitizers' report stream, which libFuzzer keeps open when it silences
// the target's stderr (-close_fd_mask=2), then aborts so that the input is kept as a crash.
[[noreturn]] inline void fail(std::string_view what) {
  std::string line = "refcif fuzz invariant broken: ";
  line += what;
  __sanitizer_report_error_summary(line.c_str());
  std::abort();
}

inline void check(bool condition, std::string_view what) {
  if (!condition) fail(what);
}

// Created on first use under $TMPDIR (or /tmp), removed when the process exits normally. The
// name is never destroyed: the handler that removes the directory runs after static destructors.
inline const std::string& scratch_directory() {
  static const std::string& path = *new std::string([] {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    name += "/refcif-fuzz-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) fail("mkdtemp failed");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return name;
  }());
  return path;
}

inline std::string scratch_file(std::string_view name) {
  return scratch_directory() + "/" + std::string(name);
}

inline void write_all_or_fail(int descriptor, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    check(written > 0, "write to a scratch file or pipe failed");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(descriptor >= 0, "cannot create a scratch file");
  write_all_or_fail(descriptor, data, size);
  ::close(descriptor);
}

// The lowest free descriptor: the same before and after a run unless the run leaks a
// descriptor or closes one it does not own.
inline int lowest_free_descriptor() {
  // A duplicate takes the lowest free descriptor as an open does, without a path to look up:
  // twice an execution.
  int descriptor = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  check(descriptor >= 0, "cannot open /dev/null");
  ::close(descriptor);
  return descriptor;
}

}  // namespace refcif::fuzz
