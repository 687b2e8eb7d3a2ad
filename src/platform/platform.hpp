// The operating-system calls the file layer needs, and nothing else. This is the one place that
// knows the platform: another platform supplies its own implementation of these declarations.
// Names, paths and console text are UTF-8 here whatever the system's own text is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace refcif::platform {

using Handle = std::intptr_t;
inline constexpr Handle NO_HANDLE = -1;

// A directory where a file is wanted is `other`: its report is the same as for any other failure.
enum class OpenError { none, not_found, access_denied, other };

struct Opened {
  Handle handle = NO_HANDLE;
  OpenError error = OpenError::none;
};

// Called once at program start (broken pipes become write errors instead of signals).
void start();
// The command-line arguments as UTF-8, the program's name first, lasting until the process ends.
// POSIX systems hand them on as bytes; Windows takes them from the wide command line.
std::span<const char* const> arguments(int argc, char** argv);

// An existing file, for reading only.
Opened open_for_reading(const std::string& path);
// For reading and writing, created empty when missing; existing content is left alone.
Opened open_for_writing(const std::string& path);
void close_handle(Handle handle);

// Whether the handle is a regular file (and so may be emptied).
bool is_regular_file(Handle handle);
// Which file a handle writes to, so that two handles of one file can be told: the device and
// the file's number on it (POSIX: st_dev and st_ino; Windows: the volume's serial number and the
// file index). `known` is false where the system cannot tell (Windows pipes and devices).
struct FileIdentity {
  bool known = false;
  bool regular = false;  // a regular file, where each open has a position of its own
  std::uint64_t device = 0;
  std::uint64_t file = 0;
};
FileIdentity file_identity(Handle handle);
// Whether writing through either of two handles of one regular file lands where writing through
// the other would: one open of the file handed on (`>log 2>&1`), or both appending at the end.
bool share_position(Handle a, Handle b);
// The size of a regular file in bytes; 0 when it has none.
std::uint64_t file_size(Handle handle);
// Cuts the file to length zero; false when the system refuses.
bool truncate_to_start(Handle handle);

// Writes the whole buffer, normally in one call; false when the system refuses.
bool write_all(Handle handle, const char* bytes, std::size_t count);
// Reads what is available, up to `capacity`: the count, 0 at the end of the file, -1 on failure.
long read_some(Handle handle, char* buffer, std::size_t capacity);
// Why the last of the calls above that failed was refused, in the C library's words ("No space
// left on device"), the same on every system for the common reasons.
std::string failure_reason();

// Moves the next read of a file to `offset` bytes from its start; false when the system cannot
// (a pipe, a terminal).
bool seek_to(Handle handle, std::uint64_t offset);

// True for an existing file or directory.
bool path_exists(const std::string& path);
// True for an existing directory.
bool directory_exists(const std::string& path);
// Creates a directory; true when it was made or is there already.
bool make_directory(const std::string& path);
// Removes a file; false when the system refuses.
bool remove_file(const std::string& path);
// The names of the entries of a directory whose names end in `suffix` (".cif", in lower case:
// on Windows a name ends in it case aside), those of directories left out; empty when it cannot
// be listed.
std::vector<std::string> directory_files(const std::string& path, std::string_view suffix);
// The characters that separate the components of a path: "/" here, "\\/:" on Windows.
std::string_view path_separators();
// The name made absolute against the current directory and normalised lexically; links are
// not resolved.
std::string full_path(std::string_view name);
// The value of an environment variable, or nullptr when it is not set. It may change with the
// next call.
const char* environment(const char* name);

Handle standard_input();
Handle standard_output();
Handle standard_error();
bool is_terminal(Handle handle);
// The width of the terminal on the handle in columns; 0 when it cannot be asked.
int terminal_columns(Handle handle);
// Whether the terminal on the handle erases to the end of the line when told so by an escape
// sequence: not when TERM is "dumb" (or, on POSIX systems, not set at all).
bool terminal_erases_lines(Handle handle);
// The bytes written to the standard error when an interrupt from the terminal (Ctrl-C) ends the
// process, which then ends the way the interrupt ends it; empty for none. The bytes are copied,
// up to INTERRUPT_TEXT_CAPACITY. An interrupt that the process was started to ignore stays
// ignored.
inline constexpr std::size_t INTERRUPT_TEXT_CAPACITY = 1024;
void set_interrupt_text(std::string_view bytes);
// The bytes an interrupt would write now: for the tests and the fuzz harness, which look at what
// an interrupt at a given moment would do without sending one.
std::string_view current_interrupt_text();

// The process exit status for a run status (on POSIX systems its low byte).
int exit_code(std::uint32_t status);

// Bytes collected for a file and not yet written: `count` bytes at `bytes`. The program copies a
// record in first and only then raises `count`, so an interrupt that ends the process (SIGINT,
// SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break, a closed console) writes whole records only: every watched
// set of collected bytes is written before the process ends.
struct CollectedBytes {
  Handle handle = NO_HANDLE;
  char* bytes = nullptr;
  std::atomic<std::size_t> count{0};
};
inline constexpr std::size_t WATCHED_MAX = 6;
// Watches (up to WATCHED_MAX) or forgets one set of collected bytes. An interrupt that the process
// was started to ignore stays ignored.
void watch_collected(CollectedBytes* collected);
void forget_collected(CollectedBytes* collected);
// The sets watched now, which an interrupt would write (as current_interrupt_text): up to
// WATCHED_MAX of them in `sets`, the count returned.
std::size_t watched_collected(CollectedBytes* sets[WATCHED_MAX]);
// Writes the collected bytes and empties them, with the interrupt held off meanwhile so that it
// never writes them a second time; false when the system refuses.
bool write_collected(CollectedBytes& collected);

// How far the bytes sent to a file make whole items of a CIF, for the note that an ending writes
// there. `sent` counts every byte sent since the file was connected, written or collected, and is
// raised before they go; `item_start` is where an item of several records began (a title
// section, a loop's head and its first row, a row sent in pieces), NO_ITEM between items.
inline constexpr std::uint64_t NO_ITEM = UINT64_MAX;
struct WrittenExtent {
  std::atomic<std::uint64_t> sent{0};
  std::atomic<std::uint64_t> item_start{NO_ITEM};
};
// Makes the next write to `handle` go where the whole items of `extent` end: a regular file that
// holds more (the start of an item) is cut back to that end. False when that cannot be: a file
// that is not regular (a pipe, a device) and stands inside an item, or a refused call.
bool place_after_whole_items(Handle handle, const WrittenExtent& extent);

// The record that an interrupt ending the process (see CollectedBytes) writes last to `handle`,
// after every collected byte, where its whole items end (place_after_whole_items), and only
// where it can go there: `before`, the interrupt's name ("SIGINT", "Ctrl-C"), `between`, the
// count of set_ending_note_count in decimal, then `one` or `many` as the count is 1 or not.
// NO_HANDLE for none. Where the note is written, the line `console`, the count, then
// `console_one` or `console_many` follows it on the standard error, after the interrupt's text
// (set_interrupt_text), so that the console says the count as after a report. The texts are
// copied, up to NOTE_TEXT_CAPACITY bytes each and CONSOLE_TEXT_CAPACITY for `console`, which
// names the file (a longer one gives no line); the handlers of the ending interrupts are set, as
// for collected bytes.
inline constexpr std::size_t NOTE_TEXT_CAPACITY = 128;
inline constexpr std::size_t CONSOLE_TEXT_CAPACITY = 4096;
struct EndingNoteText {
  std::string_view before;
  std::string_view between;
  std::string_view one;
  std::string_view many;
  std::string_view console;
  std::string_view console_one;
  std::string_view console_many;
};
void set_ending_note(Handle handle, const WrittenExtent* extent, const EndingNoteText& text);
// The count the note gives, apart from its texts: it changes with every block.
void set_ending_note_count(std::uint64_t count);

}  // namespace refcif::platform
