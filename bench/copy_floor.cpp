// The floor for a buffered conversion (refcif -B): copies the files that refcif wrote, as cat
// does, in 1 MiB read() and write() calls, and nothing else.
//
//   copy_floor IN OUT [IN OUT ...]
//
// Each OUT is created new (it must not exist), so that neither program writes over a file whose
// pages the other left to write back.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 20;
char buffer[BUFFER_SIZE];

bool copy(const char* from, const char* to) {
  const int in = open(from, O_RDONLY);
  const int out = open(to, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (in < 0 || out < 0) return false;
  for (;;) {
    const ssize_t got = read(in, buffer, BUFFER_SIZE);
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (written <= 0) return false;
      done += written;
    }
  }
  return close(in) == 0 && close(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: copy_floor IN OUT [IN OUT ...]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!copy(argv[i], argv[i + 1])) {
      std::fprintf(stderr, "copy_floor: %s to %s: %s\n", argv[i], argv[i + 1],
                   std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
