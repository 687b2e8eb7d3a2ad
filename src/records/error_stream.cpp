#include "records/error_stream.hpp"

#include <algorithm>
#include <string>

#include "common/ascii_classes.hpp"
#include "common/text_builder.hpp"
#include "platform/platform.hpp"
#include "records/memory_files.hpp"
#include "records/record_sink.hpp"

namespace refcif {
namespace {

// The longest status text drawn; a wider terminal gets a line shorter than its width.
constexpr std::size_t STATUS_CAPACITY = 512;
constexpr std::string_view ERASE_LINE = "\r\033[K";
// The terminal echoes an interrupt as "^C" behind the text.
constexpr std::size_t INTERRUPT_ECHO_COLUMNS = 2;
// The bytes that clear the shown status line and leave the cursor at its start.
using Clearing = TextBuilder<STATUS_CAPACITY + INTERRUPT_ECHO_COLUMNS + 2>;
// A report line short enough to be put together here; a longer one takes a std::string.
using ErrorLine = TextBuilder<512>;

struct StatusLine {
  bool shown = false;
  std::size_t columns = 0;  // of the text shown
};
StatusLine status;

// A line is written at once, in one write, whatever became of the one before.
void write_error(std::string_view bytes) {
  if (MemoryFiles* files = memory_files()) {
    files->errors.append(bytes);
    if (files->error_written != nullptr) files->error_written(files->written_context);
    return;
  }
  // Collected with -B as the standard output is (record_sink.hpp). A refusal has nowhere to be
  // reported: the report would go where the write failed.
  send_error_bytes(bytes.data(), bytes.size());
}

// Asked at every use: cheap, and a line is never drawn more than a few times a second.
bool terminal_erases() { return platform::terminal_erases_lines(platform::standard_error()); }

// The erase sequence, or blanks over the text and `extra` columns behind it between two
// carriage returns.
void make_clearing(Clearing& out, std::size_t extra = 0) {
  out.clear();
  if (terminal_erases()) {
    out.append(ERASE_LINE);
    return;
  }
  out.append('\r');
  out.append_copies(' ', status.columns + extra);
  out.append('\r');
}

void forget_status_line() {
  status.shown = false;
  platform::set_interrupt_text({});
}

}  // namespace

// A name that holds a control byte (an escape pasted into it) would otherwise drive the terminal,
// or a line feed in it break the report in two.
std::string escape_control_bytes(std::string_view text) {
  constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control_byte(byte)) {
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void write_error_line(std::string_view text) {
  std::string shown;
  if (std::any_of(text.begin(), text.end(), [](char c) { return is_control_byte(c); })) {
    shown = escape_control_bytes(text);
    text = shown;
  }
  Clearing clear;
  if (status.shown) make_clearing(clear);
  if (clear.size() + text.size() < ErrorLine::CAPACITY) {
    ErrorLine line;
    line.append_all(clear.view(), text, '\n');
    write_error(line.view());
  } else {
    // A long line (a deep path in a report) is still one write.
    std::string joined(clear.view());
    joined.append(text).push_back('\n');
    write_error(joined);
  }
  if (status.shown) forget_status_line();
}

void show_status_line(std::string_view text, std::size_t columns) {
  text = text.substr(0, std::min(text.size(), STATUS_CAPACITY));
  columns = std::min(columns, STATUS_CAPACITY);
  TextBuilder<1 + 2 * STATUS_CAPACITY> line;
  line.append('\r');
  line.append(text);
  if (terminal_erases()) {
    line.append(ERASE_LINE.substr(1));
  } else if (status.shown && status.columns > columns) {
    // Blanks over what the longer line before leaves to the right.
    line.append_copies(' ', status.columns - columns);
  }
  // The interrupt handler's text first: a Ctrl-C right after the write must clear this line.
  const bool was_shown = status.shown;
  const std::size_t columns_before = status.columns;
  status.columns = std::max(columns, was_shown ? columns_before : 0);
  Clearing clear;
  make_clearing(clear, INTERRUPT_ECHO_COLUMNS);
  platform::set_interrupt_text(clear.view());
  write_error(line.view());
  status.shown = true;
  status.columns = columns;
  make_clearing(clear, INTERRUPT_ECHO_COLUMNS);
  platform::set_interrupt_text(clear.view());
}

void clear_status_line() {
  if (!status.shown) return;
  Clearing clear;
  make_clearing(clear);
  write_error(clear.view());
  forget_status_line();
}

}  // namespace refcif
