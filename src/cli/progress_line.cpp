#include "cli/progress_line.hpp"

#include <algorithm>

#include "common/ascii_classes.hpp"
#include "common/utf8_text.hpp"
#include "platform/platform.hpp"
#include "records/error_stream.hpp"

namespace refcif {
namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(250);
// The clock is looked at only every so many blocks, to keep it off the hot path.
constexpr std::uint64_t BLOCKS_PER_CLOCK_LOOK = 64;
constexpr std::string_view ELLIPSIS = "...";
constexpr int FREE_COLUMNS = 3;

// One character of a name as the terminal shows it: its bytes, or '?' in their place.
struct Shown {
  std::size_t bytes;  // taken from the name
  bool replaced;      // shown as '?'
  std::size_t columns;
};

// Only well-formed UTF-8 is passed on: a terminal may take other bytes, and the C1 controls
// (U+0080 to U+009F), as the start of a command.
Shown shown_at(std::string_view name, std::size_t i) {
  constexpr Shown REPLACED{1, true, 1};
  const auto c = static_cast<unsigned char>(name[i]);
  if (c < 0x80) return is_control_byte(c) || c == '\t' ? REPLACED : Shown{1, false, 1};
  const std::size_t length = well_formed_length(name.substr(i));
  // U+0080 to U+009F are C2 80 to C2 9F.
  if (length == 0 || (c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0)) return REPLACED;
  return {length, false, 2};
}

std::size_t shown_columns(std::string_view name) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < name.size();) {
    const Shown s = shown_at(name, i);
    columns += s.columns;
    i += s.bytes;
  }
  return columns;
}

// Appends to the progress text, keeping count of the columns it takes; cuts at the capacity.
struct LineBuilder {
  ProgressText& out;

  // ASCII text or a number: a column for each byte.
  template <typename Piece>
  void ascii(const Piece& piece) {
    const std::size_t before = out.text.size();
    out.text.append(piece);
    out.columns += out.text.size() - before;
  }
  // The name from byte `from` on, as the terminal shows it: whole characters only.
  void name(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size();) {
      const Shown s = shown_at(text, i);
      if (!out.text.append_whole(s.replaced ? "?" : text.substr(i, s.bytes))) return;
      out.columns += s.columns;
      i += s.bytes;
    }
  }
  // Back to where the line stood, to write its end another way.
  struct Mark {
    std::size_t size;
    std::size_t columns;
  };
  Mark mark() const { return {out.text.size(), out.columns}; }
  void back_to(Mark mark) {
    out.text.cut_to(mark.size);
    out.columns = mark.columns;
  }
};

// The name as the terminal shows it, for a line that is not cut.
void append_shown(std::string& line, std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const Shown s = shown_at(name, i);
    if (s.replaced) {
      line += '?';
    } else {
      line.append(name.data() + i, s.bytes);
    }
    i += s.bytes;
  }
}

// A count in decimal, after the names of any length that a summary holds.
void append_count(std::string& line, std::uint64_t count) {
  TextBuilder<20> digits;  // the digits of the largest 64-bit number
  digits.append(count);
  line += digits.view();
}

void append_counts(LineBuilder& line, const ProgressState& state, bool with_percent = true) {
  line.ascii(state.blocks);
  line.ascii(state.blocks == 1 ? " block" : " blocks");
  if (with_percent && state.percent >= 0) {
    line.ascii(", ");
    line.ascii(static_cast<std::uint64_t>(state.percent));
    line.ascii("%");
  }
}

void append_place(LineBuilder& line, const ProgressState& state) {
  line.ascii("refcif: ");
  if (state.count > 1) {
    line.ascii("[");
    line.ascii(state.place);
    line.ascii("/");
    line.ascii(state.count);
    line.ascii("] ");
  }
}

}  // namespace

void format_progress(const ProgressState& state, int width, ProgressText& out) {
  // Three columns are left free: two for the terminal's echo of an interrupt ("^C"), which the
  // clearing must find on this line, and the last one, which leaves the cursor waiting to wrap
  // (some terminals wrap at once).
  const std::size_t limit = std::min<std::size_t>(
      width > FREE_COLUMNS ? static_cast<std::size_t>(width - FREE_COLUMNS) : 0, PROGRESS_CAPACITY);

  // The line without the name, to see how much room the name has.
  out.text.clear();
  out.columns = 0;
  LineBuilder line{out};
  append_place(line, state);
  append_counts(line, state);
  const std::size_t fixed_columns = out.columns + 2;  // and ": " after the name
  const std::size_t name_columns = shown_columns(state.input);
  // The rest of the line is ASCII, a byte a column; the name shows a byte for each of its own
  // ('?' for each byte replaced), and a character of several bytes takes fewer columns than
  // bytes: on a terminal wide enough, the text's capacity is the limit the name meets first.
  const std::size_t name_bytes = state.input.size();

  out.text.clear();
  out.columns = 0;
  append_place(line, state);
  if (fixed_columns + name_columns <= limit && fixed_columns + name_bytes <= PROGRESS_CAPACITY) {
    line.name(state.input, 0);
    line.ascii(": ");
  } else if (fixed_columns + ELLIPSIS.size() + 2 <= limit) {
    // The end of the name is kept: it names the file, the front only its folder. It loses whole
    // characters until it fits in both columns and bytes.
    const std::size_t room = limit - fixed_columns - ELLIPSIS.size();
    const std::size_t byte_room = PROGRESS_CAPACITY - fixed_columns - ELLIPSIS.size();
    std::size_t from = 0;
    for (std::size_t left = name_columns; left > room || name_bytes - from > byte_room;) {
      const Shown s = shown_at(state.input, from);
      left -= s.columns;
      from += s.bytes;
    }
    line.ascii(ELLIPSIS);
    line.name(state.input, from);
    line.ascii(": ");
  }
  const LineBuilder::Mark before_counts = line.mark();
  append_counts(line, state);
  if (out.columns > limit) {
    // Not even the counts fit: the share goes first, then the line is cut (all ASCII by now).
    line.back_to(before_counts);
    append_counts(line, state, false);
  }
  if (out.columns > limit) line.back_to({limit, limit});
}

std::string format_summary(std::string_view input, std::string_view output, std::uint64_t blocks,
                           std::uint64_t warnings, std::uint64_t refused) {
  std::string line = "refcif: ";
  append_shown(line, input);
  line += ": ";
  append_count(line, blocks);
  line += blocks == 1 ? " block" : " blocks";
  if (refused > 0) {
    line += ", ";
    append_count(line, refused);
    line += " refused";
  }
  line += " -> ";
  append_shown(line, output);
  if (warnings > 0) {
    line += ", ";
    append_count(line, warnings);
    line += warnings == 1 ? " warning" : " warnings";
  }
  return line;
}

ProgressLine::ProgressLine(bool enabled, const ProgressState& state, const TextUnit& input)
    : enabled_(enabled), state_(state), input_(input) {
  if (!enabled_) return;
  input_size_ = input.connected ? platform::file_size(input.handle) : 0;
  // The first look at the clock draws: a long input shows its line at once.
  next_draw_ = std::chrono::steady_clock::now();
}

void ProgressLine::block_done() {
  if (!enabled_ || ++state_.blocks % BLOCKS_PER_CLOCK_LOOK != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + REDRAW_INTERVAL;
  if (input_size_ > 0) {
    const std::uint64_t position = input_.reader.position();
    state_.percent = static_cast<int>(std::min<std::uint64_t>(100, position * 100 / input_size_));
  }
  int width = platform::terminal_columns(platform::standard_error());
  if (width <= 0) width = DEFAULT_TERMINAL_COLUMNS;
  format_progress(state_, width, text_);
  if (!text_.text.empty()) show_status_line(text_.view(), text_.columns);
}

}  // namespace refcif
