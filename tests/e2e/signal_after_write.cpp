// Preloaded into refcif (LD_PRELOAD) by the test of where an interrupted run's note goes: the
// REFCIF_SIGNAL_AFTER-th write to a file whose name ends in ".cif" raises the signal numbered
// REFCIF_SIGNAL as soon as its bytes have gone out, before write() returns. Run once for each
// write in turn, the interrupt comes after every record the program writes, every time and
// without waiting for anything.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

namespace {

using Write = ssize_t (*)(int, const void*, size_t);

long writes_left = -1;  // -1: not read yet; 0: raised already, or never
int signal_number = 0;

bool writes_to_cif(int descriptor) {
  char link[64];
  char name[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t size = readlink(link, name, sizeof name - 1);
  return size > 4 && std::memcmp(name + size - 4, ".cif", 4) == 0;
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
  static const auto next_write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  const ssize_t written = next_write(descriptor, bytes, count);
  if (writes_left < 0) {
    const char* after = getenv("REFCIF_SIGNAL_AFTER");
    const char* number = getenv("REFCIF_SIGNAL");
    writes_left = after != nullptr ? atol(after) : 0;
    signal_number = number != nullptr ? atoi(number) : SIGINT;
  }
  if (writes_left > 0 && writes_to_cif(descriptor) && --writes_left == 0) raise(signal_number);
  return written;
}
