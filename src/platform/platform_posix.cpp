// POSIX implementation of the platform calls.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ending_note_slots.hpp"
#include "platform/interrupt_text.hpp"
#include "platform/platform.hpp"

namespace refcif::platform {
namespace {

int fd(Handle handle) { return static_cast<int>(handle); }

// The error number of the last file call that failed, for failure_reason.
int last_failure = 0;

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

static_assert(std::atomic<std::size_t>::is_always_lock_free, "read in a signal handler");
// The collected bytes an interrupt writes; a slot is set before it is counted in.
std::atomic<CollectedBytes*> watched[WATCHED_MAX];
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
bool ending_handlers_set = false;

void write_out(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// The note an interrupt writes last to the output.
EndingNoteSlots ending_note;

std::string_view signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

// Safe in a signal handler: fstat, ftruncate and lseek only.
bool place_after_whole_items(int descriptor, const WrittenExtent& extent) {
  const std::uint64_t sent = extent.sent.load();
  const std::uint64_t item_start = extent.item_start.load();
  const std::uint64_t end = item_start < sent ? item_start : sent;
  struct stat status;
  if (fstat(descriptor, &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) return end == sent;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // Bytes counted as sent but not yet in the file (the write that was about to go) are not
  // waited for: the note goes where the file ends.
  const std::uint64_t at = size < end ? size : end;
  if (size > at && ftruncate(descriptor, static_cast<off_t>(at)) != 0) return false;
  return lseek(descriptor, static_cast<off_t>(at), SEEK_SET) == static_cast<off_t>(at);
}

// The note, where it can go; the note written, or nullptr.
const EndingNote* write_ending_note(int signal_number) {
  const EndingNote* note = ending_note.current();
  if (note == nullptr || !place_after_whole_items(fd(note->handle), *note->extent)) return nullptr;
  NoteRecord record;
  ending_note.make_record(*note, signal_name(signal_number), record);
  write_out(fd(note->handle), record.text, record.size);
  return note;
}

extern "C" void on_interrupt(int signal_number) {
  // Only write() and the calls of write_ending_note over fixed buffers here: the records
  // collected, the note that ends the output, then the text for the terminal.
  for (const std::atomic<CollectedBytes*>& slot : watched) {
    if (const CollectedBytes* collected = slot.load()) {
      write_out(fd(collected->handle), collected->bytes, collected->count.load());
    }
  }
  const EndingNote* note = write_ending_note(signal_number);
  const std::string_view text = interrupt_text.current();
  write_out(STDERR_FILENO, text.data(), text.size());
  if (note != nullptr) {
    NoteRecord line;
    ending_note.make_console_line(*note, line);
    write_out(STDERR_FILENO, line.text, line.size);
  }
  // SA_RESETHAND has put the default action back: the signal, held until this handler returns,
  // then ends the process as it would have without the handler (the shell sees status 130 for
  // an interrupt).
  raise(signal_number);
}

void set_handler(int signal_number) {
  struct sigaction current;
  if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // One ending signal at a time: a second one waits until the first has written the records.
  for (const int other : ENDING_SIGNALS) sigaddset(&action.sa_mask, other);
  action.sa_flags = SA_RESETHAND;
  sigaction(signal_number, &action, nullptr);
}

void set_interrupt_handler() {
  interrupt_handler_set = true;
  set_handler(SIGINT);
}

// SIGINT, SIGTERM and SIGHUP, once; SIGINT may have its handler already.
void set_ending_handlers() {
  if (ending_handlers_set) return;
  ending_handlers_set = true;
  for (const int signal_number : ENDING_SIGNALS) {
    if (signal_number != SIGINT || !interrupt_handler_set) set_handler(signal_number);
  }
  interrupt_handler_set = true;
}

}  // namespace

void start() {
  // A broken pipe on the console is a write error to report, not a signal that kills the run;
  // so is a file grown to the size limit (ulimit -f).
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

FileIdentity file_identity(Handle handle) {
  struct stat status;
  if (fstat(fd(handle), &status) != 0) return {};
  return {true, S_ISREG(status.st_mode), static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino)};
}

bool share_position(Handle a, Handle b) {
  const int flags_a = fcntl(fd(a), F_GETFL);
  const int flags_b = fcntl(fd(b), F_GETFL);
  if (flags_a >= 0 && flags_b >= 0 && (flags_a & O_APPEND) != 0 && (flags_b & O_APPEND) != 0)
    return true;
  // One open of the file has one position: a step of one handle moves the other. The step is
  // taken back at once, before anything is written.
  const off_t at = lseek(fd(a), 0, SEEK_CUR);
  if (at < 0 || lseek(fd(b), 0, SEEK_CUR) != at) return false;
  if (lseek(fd(a), at + 1, SEEK_SET) != at + 1) return false;
  const bool shared = lseek(fd(b), 0, SEEK_CUR) == at + 1;
  lseek(fd(a), at, SEEK_SET);
  return shared;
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

std::string_view current_interrupt_text() { return interrupt_text.current(); }

int exit_code(std::uint32_t status) { return static_cast<int>(status & 0xFFu); }

void watch_collected(CollectedBytes* collected) {
  set_ending_handlers();
  for (std::atomic<CollectedBytes*>& slot : watched) {
    CollectedBytes* expected = nullptr;
    if (slot.compare_exchange_strong(expected, collected)) return;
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

bool write_collected(CollectedBytes& collected) {
  sigset_t ending;
  sigset_t before;
  sigemptyset(&ending);
  for (const int signal_number : ENDING_SIGNALS) sigaddset(&ending, signal_number);
  sigprocmask(SIG_BLOCK, &ending, &before);
  const bool written = write_all(collected.handle, collected.bytes, collected.count.load());
  collected.count.store(0);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return written;
}

bool place_after_whole_items(Handle handle, const WrittenExtent& extent) {
  return place_after_whole_items(fd(handle), extent);
}

void set_ending_note(Handle handle, const WrittenExtent* extent, const EndingNoteText& text) {
  ending_note.set(handle, extent, text);
  if (handle != NO_HANDLE) set_ending_handlers();
}

void set_ending_note_count(std::uint64_t count) { ending_note.set_count(count); }

}  // namespace refcif::platform
