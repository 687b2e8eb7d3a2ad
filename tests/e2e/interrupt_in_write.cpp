// Preloaded into refcif by the terminal test (LD_PRELOAD): the first write of a progress line to
// the standard error raises SIGINT as soon as its bytes have gone out, before write() returns.
// The interrupt then comes at the one moment when a clearing text set only after the write would
// leave the line on the screen, every time and without waiting for anything.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

using Write = ssize_t (*)(int, const void*, size_t);

constexpr char PROGRESS_LINE[] = "\rrefcif: ";  // a redraw: the line from its start
bool raised = false;

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
  static const auto next_write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  const ssize_t written = next_write(descriptor, bytes, count);
  constexpr size_t prefix = sizeof PROGRESS_LINE - 1;
  if (!raised && descriptor == STDERR_FILENO && count >= prefix &&
      std::memcmp(bytes, PROGRESS_LINE, prefix) == 0) {
    raised = true;
    raise(SIGINT);
  }
  return written;
}
