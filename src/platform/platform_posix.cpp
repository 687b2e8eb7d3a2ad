// POSIX implementation of the platform calls.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/interrupt_text.hpp"
#include "platform/platform.hpp"

namespace refcif::platform {
namespace {

int fd(Handle handle) { return static_cast<int>(handle); }

// The error number of the last file call that failed, for failure_reason; one for each thread,
// as errno is.
thread_local int last_failure = 0;

void note_failure(int error) { last_failure = error; }

OpenError open_error(int error) {
  switch (error) {
    case ENOENT: return OpenError::not_found;
    case EACCES:
    case EPERM:
    case EROFS: return OpenError::access_denied;
    default: return OpenError::other;
  }
}

bool is_directory(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

Opened open_path(const std::string& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    note_failure(errno);
    return {NO_HANDLE, open_error(errno)};
  }
  if (is_directory(descriptor)) {
    ::close(descriptor);
    note_failure(EISDIR);
    return {NO_HANDLE, OpenError::other};
  }
  return {descriptor, OpenError::none};
}

// getcwd with a growing buffer: working directories may be deep. Empty when there is none
// (for example after it was removed).
std::string current_directory() {
  for (std::size_t size = 4096; size <= (std::size_t{1} << 24); size *= 2) {
    std::string buffer(size, '\0');
    if (getcwd(buffer.data(), size) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) break;
  }
  return {};
}

InterruptText interrupt_text;
bool interrupt_handler_set = false;

extern "C" void on_interrupt(int signal_number) {
  const std::string_view text = interrupt_text.current();
  const char* bytes = text.data();
  std::size_t count = text.size();
  while (count > 0) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  // SA_RESETHAND has put the default action back: the signal, held until this handler returns,
  // then ends the process as an interrupt does (the shell sees status 130).
  raise(signal_number);
}

void set_interrupt_handler() {
  interrupt_handler_set = true;
  struct sigaction current;
  if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void start() {
  // A broken pipe on the console is a write error to report, not a signal that kills the run;
  // so is a file grown to the size limit (ulimit -f), which the writer thread, blocking every
  // signal, would meet as a refused write anyway.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // A standard stream that was closed is held by /dev/null, opened the wrong way round, so that
  // transfers on it fail as before. Otherwise the next file opened would take its number, and
  // console records would land in the output file.
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    const int placeholder = ::open("/dev/null", stream == 0 ? O_WRONLY : O_RDONLY);
    if (placeholder >= 0 && placeholder != stream) {
      dup2(placeholder, stream);
      ::close(placeholder);
    }
  }
}

std::span<const char* const> arguments(int argc, char** argv) {
  return {argv, static_cast<std::size_t>(argc)};
}

Opened open_for_reading(const std::string& path) { return open_path(path, O_RDONLY); }

Opened open_for_writing(const std::string& path) { return open_path(path, O_RDWR | O_CREAT); }

void close_handle(Handle handle) {
  if (handle != NO_HANDLE) ::close(fd(handle));
}

bool is_regular_file(Handle handle) {
  struct stat status;
  return fstat(fd(handle), &status) == 0 && S_ISREG(status.st_mode);
}

std::uint64_t file_size(Handle handle) {
  struct stat status;
  if (fstat(fd(handle), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

bool truncate_to_start(Handle handle) {
  if (ftruncate(fd(handle), 0) == 0) return true;
  note_failure(errno);
  return false;
}

bool write_all(Handle handle, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd(handle), bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      note_failure(errno);
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// The loop of write calls for a group of records, kept beside the call itself: most records
// go out in one call each, and a short write goes on as write_all does.
std::size_t write_each(Handle handle, const char* bytes, std::size_t first,
                       const std::uint32_t* ends, std::size_t count) {
  const int descriptor = fd(handle);
  std::size_t start = first;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = ends[i] - start;
    const ssize_t written = ::write(descriptor, bytes + start, length);
    if (written < 0 && errno != EINTR) {
      note_failure(errno);
      return i;
    }
    const std::size_t done = written > 0 ? static_cast<std::size_t>(written) : 0;
    if (done != length && !write_all(handle, bytes + start + done, length - done)) return i;
    start = ends[i];
  }
  return count;
}

long read_some(Handle handle, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd(handle), buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) note_failure(errno);
    return static_cast<long>(got);
  }
}

std::string failure_reason() { return std::strerror(last_failure); }

bool seek_to(Handle handle, std::uint64_t offset) {
  if (lseek(fd(handle), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
    note_failure(errno);
    return false;
  }
  return true;
}

bool directory_exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool make_directory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && directory_exists(path))) return true;
  note_failure(errno);
  return false;
}

bool remove_file(const std::string& path) {
  if (unlink(path.c_str()) == 0) return true;
  note_failure(errno);
  return false;
}

std::vector<std::string> directory_files(const std::string& path, std::string_view suffix) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    if (directory_exists(path + '/' + std::string(name))) continue;
    names.emplace_back(name);
  }
  closedir(directory);
  return names;
}

std::string_view path_separators() { return "/"; }

bool path_exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::string full_path(std::string_view name) {
  std::string joined;
  if (name.empty() || name.front() != '/') {
    joined = current_directory();
    // Normalising a relative name without its directory would root it at "/".
    if (joined.empty()) return std::string(name);
    joined += '/';
  }
  joined += name;

  // Lexical normalisation: drop "." and empty components, let ".." remove the one before it.
  std::string result;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string_view part(joined.data() + start, end - start);
    if (part == "..") {
      const std::size_t slash = result.rfind('/');
      result.resize(slash == std::string::npos ? 0 : slash);
    } else if (!part.empty() && part != ".") {
      result += '/';
      result += part;
    }
    start = end + 1;
  }
  return result.empty() ? std::string("/") : result;
}

const char* environment(const char* name) { return std::getenv(name); }

Handle standard_input() { return STDIN_FILENO; }
Handle standard_output() { return STDOUT_FILENO; }
Handle standard_error() { return STDERR_FILENO; }

bool is_terminal(Handle handle) { return isatty(fd(handle)) == 1; }

int terminal_columns(Handle handle) {
  struct winsize size;
  if (ioctl(fd(handle), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool terminal_erases_lines(Handle) {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void set_interrupt_text(std::string_view bytes) {
  interrupt_text.set(bytes);
  if (!bytes.empty() && !interrupt_handler_set) set_interrupt_handler();
}

int exit_code(std::uint32_t status) { return static_cast<int>(status & 0xFFu); }

namespace {

// Never destroyed, as a static object would be at the process's end.
pthread_mutex_t writer_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t writer_conditions[2] = {PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER};
pthread_t writer_thread;

struct WriterStart {
  void (*work)(void*);
  void* context;
  bool ready;  // the thread has its table of open files
};
WriterStart writer_start;

pthread_cond_t* condition(Waiter waiter) {
  return &writer_conditions[waiter == Waiter::program ? 0 : 1];
}

extern "C" void* run_writer(void*) {
  // Its own table of open files: while two threads share one, the system counts a reference to
  // the file at every write call. Without it the thread still writes, only a little slower.
#ifdef __linux__
  unshare(CLONE_FILES);
#endif
  pthread_mutex_lock(&writer_lock);
  writer_start.ready = true;
  pthread_cond_signal(condition(Waiter::program));
  pthread_mutex_unlock(&writer_lock);
  writer_start.work(writer_start.context);
  return nullptr;
}

}  // namespace

bool start_writer(void (*work)(void*), void* context) {
#ifdef __linux__
  // On a single processor the two threads would only take turns, and pay for the hand-over.
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) < 2)
    return false;
#endif
  writer_start = {work, context, false};
  // Started with every signal blocked, which it keeps.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return false;
  const bool started = pthread_create(&writer_thread, nullptr, run_writer, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!started) return false;
  // Its table is taken now, before the program opens or closes anything else.
  pthread_mutex_lock(&writer_lock);
  while (!writer_start.ready) pthread_cond_wait(condition(Waiter::program), &writer_lock);
  pthread_mutex_unlock(&writer_lock);
  return true;
}

void join_writer() { pthread_join(writer_thread, nullptr); }
void lock_writer() { pthread_mutex_lock(&writer_lock); }
void unlock_writer() { pthread_mutex_unlock(&writer_lock); }
void wait_for(Waiter waiter) { pthread_cond_wait(condition(waiter), &writer_lock); }
void wake(Waiter waiter) { pthread_cond_signal(condition(waiter)); }

}  // namespace refcif::platform
