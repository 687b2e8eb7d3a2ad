// The floor for the conversion: writes the records that refcif wrote, and nothing else, with one
// write() call per record, to files of the same kind.
//
//   floor CIF_IN ERR_IN CIF_OUT ERR_OUT [STDERR_IN STDERR_OUT]
//
// CIF_IN and ERR_IN are the .cif and .err that refcif produced. The records of ERR_IN go to
// ERR_OUT and to the standard output (refcif echoes each formula to both), those of CIF_IN to
// CIF_OUT, and the name prompt, the one record refcif writes without a line end, to the standard
// output first. STDERR_IN is what refcif wrote on its standard error (the warnings of a run with
// --explicit), whose records go to STDERR_OUT. A record is the bytes up to and including its line
// feed.
//
// The inputs are streamed through one fixed buffer, so the floor needs no more memory than
// refcif for any size. The time spent in read() calls is measured and reported apart from the
// rest, which is the writing: on standard error,
//   floor: records=R writes=W bytes=B total_s=T read_s=S write_s=T-S
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 20;
char buffer[BUFFER_SIZE];

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Counts {
  unsigned long long records = 0;
  unsigned long long writes = 0;
  unsigned long long bytes = 0;
  double read_seconds = 0;
};

[[noreturn]] void fail(const char* what, const char* name) {
  std::fprintf(stderr, "floor: %s %s: %s\n", what, name, std::strerror(errno));
  std::exit(1);
}

void write_record(int fd, const char* bytes, std::size_t count, Counts& counts, const char* name) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    ++counts.writes;
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", name);
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
    counts.bytes += static_cast<unsigned long long>(written);
  }
}

int open_output(const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot create", name);
  return fd;
}

// Copies the records of `in_name` record by record to `out` (and to `also` unless it is -1).
void copy_records(const char* in_name, int out, const char* out_name, int also, Counts& counts) {
  const int in = ::open(in_name, O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("cannot open", in_name);
  std::size_t held = 0;  // bytes of an unfinished record at the start of the buffer
  for (;;) {
    const double started = now();
    const ssize_t got = ::read(in, buffer + held, BUFFER_SIZE - held);
    counts.read_seconds += now() - started;
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", in_name);
    }
    const std::size_t end = held + static_cast<std::size_t>(got);
    std::size_t start = 0;
    for (;;) {
      const void* lf = std::memchr(buffer + start, '\n', end - start);
      std::size_t stop;
      if (lf != nullptr) {
        stop = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer) + 1;
      } else if (got == 0 || (start == 0 && end == BUFFER_SIZE)) {
        stop = end;  // a last record without a line end; one longer than the buffer goes in pieces
      } else {
        break;
      }
      if (stop == start) break;
      write_record(out, buffer + start, stop - start, counts, out_name);
      if (also >= 0) write_record(also, buffer + start, stop - start, counts, "standard output");
      counts.records += also >= 0 ? 2 : 1;
      start = stop;
    }
    held = end - start;
    if (got == 0) break;
    std::memmove(buffer, buffer + start, held);
  }
  ::close(in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::fprintf(stderr, "usage: floor CIF_IN ERR_IN CIF_OUT ERR_OUT [STDERR_IN STDERR_OUT]\n");
    return 2;
  }
  const double started = now();
  Counts counts;
  static constexpr char PROMPT[] = " Enter name of multiple REF (no extension) :";
  write_record(STDOUT_FILENO, PROMPT, sizeof PROMPT - 1, counts, "standard output");
  ++counts.records;
  const int cif = open_output(argv[3]);
  const int err = open_output(argv[4]);
  copy_records(argv[2], err, argv[4], STDOUT_FILENO, counts);
  copy_records(argv[1], cif, argv[3], -1, counts);
  if (argc == 7) {
    const int errors = open_output(argv[6]);
    copy_records(argv[5], errors, argv[6], -1, counts);
    if (::close(errors) != 0) fail("cannot close", argv[6]);
  }
  if (::close(err) != 0) fail("cannot close", argv[4]);
  if (::close(cif) != 0) fail("cannot close", argv[3]);
  const double total = now() - started;
  std::fprintf(stderr,
               "floor: records=%llu writes=%llu bytes=%llu total_s=%.3f read_s=%.3f write_s=%.3f\n",
               counts.records, counts.writes, counts.bytes, total, counts.read_seconds,
               total - counts.read_seconds);
  return 0;
}
