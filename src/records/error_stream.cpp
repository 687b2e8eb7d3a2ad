#include "records/error_stream.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.hpp"
#include "records/memory_files.hpp"
#include "records/record_sink.hpp"

namespace refcif {
namespace {

// The longest status text drawn; a wider terminal gets a line shorter than its width.
constexpr std::size_t STATUS_CAPACITY = 512;
constexpr char ERASE_LINE[] = "\r\033[K";
// The terminal echoes an interrupt as "^C" behind the text.
constexpr std::size_t INTERRUPT_ECHO_COLUMNS = 2;
constexpr std::size_t CLEARING_CAPACITY = STATUS_CAPACITY + INTERRUPT_ECHO_COLUMNS + 2;

struct StatusLine {
  bool shown = false;
  std::size_t columns = 0;  // of the text shown
};
StatusLine status;

// A line is written at once, in one write, whatever became of the one before.
void write_error(std::string_view bytes) {
  if (MemoryFiles* files = memory_files()) {
    files->errors.append(bytes);
    return;
  }
  // Collected with -B as the standard output is (record_sink.hpp). A refusal has nowhere to be
  // reported: the report would go where the write failed.
  send_error_bytes(bytes.data(), bytes.size());
}

// Asked at every use: cheap, and a line is never drawn more than a few times a second.
bool terminal_erases() { return platform::terminal_erases_lines(platform::standard_error()); }

// The bytes that clear the shown status line and leave the cursor at its start: the erase
// sequence, or blanks over the text and `extra` columns behind it between two carriage returns.
std::size_t clearing(char* out, std::size_t extra = 0) {
  if (terminal_erases()) {
    std::memcpy(out, ERASE_LINE, sizeof ERASE_LINE - 1);
    return sizeof ERASE_LINE - 1;
  }
  out[0] = '\r';
  std::memset(out + 1, ' ', status.columns + extra);
  out[1 + status.columns + extra] = '\r';
  return status.columns + extra + 2;
}

void forget_status_line() {
  status.shown = false;
  platform::set_interrupt_text({});
}

}  // namespace

void write_error_line(std::string_view text) {
  char clear[CLEARING_CAPACITY];
  const std::size_t prefix = status.shown ? clearing(clear) : 0;
  char line[512];
  if (prefix + text.size() < sizeof line) {
    std::memcpy(line, clear, prefix);
    std::memcpy(line + prefix, text.data(), text.size());
    line[prefix + text.size()] = '\n';
    write_error({line, prefix + text.size() + 1});
  } else {
    // A long line (a deep path in a report) is still one write.
    std::string joined(clear, prefix);
    joined.append(text).push_back('\n');
    write_error(joined);
  }
  if (status.shown) forget_status_line();
}

void show_status_line(std::string_view text, std::size_t columns) {
  text = text.substr(0, std::min(text.size(), STATUS_CAPACITY));
  columns = std::min(columns, STATUS_CAPACITY);
  char line[1 + 2 * STATUS_CAPACITY];
  line[0] = '\r';
  std::memcpy(line + 1, text.data(), text.size());
  std::size_t size = 1 + text.size();
  if (terminal_erases()) {
    std::memcpy(line + size, ERASE_LINE + 1, sizeof ERASE_LINE - 2);
    size += sizeof ERASE_LINE - 2;
  } else if (status.shown && status.columns > columns) {
    // Blanks over what the longer line before leaves to the right.
    std::memset(line + size, ' ', status.columns - columns);
    size += status.columns - columns;
  }
  // The interrupt handler's text first: a Ctrl-C right after the write must clear this line.
  const bool was_shown = status.shown;
  const std::size_t columns_before = status.columns;
  status.columns = std::max(columns, was_shown ? columns_before : 0);
  char clear[CLEARING_CAPACITY];
  platform::set_interrupt_text({clear, clearing(clear, INTERRUPT_ECHO_COLUMNS)});
  write_error({line, size});
  status.shown = true;
  status.columns = columns;
  platform::set_interrupt_text({clear, clearing(clear, INTERRUPT_ECHO_COLUMNS)});
}

void clear_status_line() {
  if (!status.shown) return;
  char clear[CLEARING_CAPACITY];
  write_error({clear, clearing(clear)});
  forget_status_line();
}

}  // namespace refcif
