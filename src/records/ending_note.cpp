#include "records/ending_note.hpp"

#include <algorithm>

#include "common/ascii_classes.hpp"
#include "common/line_end.hpp"
#include "common/text_builder.hpp"
#include "common/utf8_cut.hpp"
#include "common/utf8_text.hpp"
#include "records/error_stream.hpp"

namespace refcif {
namespace {

enum class Stage { off, converting, input_read };

struct Note {
  Stage stage = Stage::off;
  const UnitName* unit = nullptr;  // whose file gets the note
  NotedFile file;
  std::string input_path;  // full, as the reports name it
  std::string input_name;  // as given, as the note names it
  bool ascii = false;
  std::uint64_t complete = 0;
  // The names given to the files the run writes (note_unit_name).
  struct Named {
    const UnitName* unit = nullptr;
    std::string name;
  };
  Named named[4];
};
Note note;

constexpr std::string_view NOTE_HEAD = "# refcif: the conversion ended here: ";
// The longest line a CIF may have.
constexpr std::size_t CIF_LINE_MAX = 2048;

// "after 2 complete blocks"
template <typename Text>
void append_count(Text& text, std::uint64_t blocks) {
  text.append("after ");
  text.append(blocks);
  text.append(blocks == 1 ? " complete block" : " complete blocks");
}

// "refcif: /data/x.cif: the conversion ended ", of the line that ends a run cut short.
std::string console_line_head() {
  std::string line = "refcif: ";
  if (note.unit != nullptr) line += note.unit->path;
  line += ": the conversion ended ";
  return line;
}

// The texts the platform's handler writes, kept ready: it may not put anything together itself.
// The count goes apart (note_complete_blocks), as it changes with every block.
void tell_platform() {
  if (note.stage != Stage::converting || note.unit == nullptr) {
    platform::set_ending_note(platform::NO_HANDLE, nullptr, {});
    return;
  }
  TextBuilder<platform::NOTE_TEXT_CAPACITY> before;
  before.append_all(NOTE_HEAD, "interrupted (");
  // The line the console gets after the note: the one a report ends with (ended_after_line).
  std::string console = escape_control_bytes(console_line_head());
  console += "after ";
  platform::set_ending_note(
      note.file.handle, note.file.extent,
      {before.view(), "), after ", " complete block\r\n", " complete blocks\r\n", console,
       " complete block\n", " complete blocks\n"});
}

// How the note names a unit's file: the input as given, as the comment of a refused block does,
// another file by the name it was given (the note stands in a file that may be read elsewhere,
// on another system), else by its path from the current folder, or its full path.
std::string shown_name(const UnitName& unit) {
  if (unit.path == note.input_path) return note.input_name;
  for (const Note::Named& named : note.named) {
    if (named.unit == &unit) return named.name;
  }
  if (unit.kind == UnitKind::console) return unit.path;
  const std::string here = platform::full_path(".");
  const std::string_view separators = platform::path_separators();
  const bool root = !here.empty() && separators.find(here.back()) != std::string_view::npos;
  const std::size_t start = root ? here.size() : here.size() + 1;
  if (unit.path.size() > start && unit.path.starts_with(here) &&
      (root || separators.find(unit.path[here.size()]) != std::string_view::npos)) {
    return unit.path.substr(start);
  }
  return unit.path;
}

// A location in the input stays as it is ("x.ref:12: the file ends ..."); any other report gives
// its message and the system's reason ("error during write, x.err: File too large").
std::string report_reason(std::string_view error_text, const UnitName& unit,
                          std::string_view detail_line) {
  std::string reason;
  const std::string prefix = "refcif: " + unit.path + ':';
  if (detail_line.starts_with(prefix)) {
    const std::string_view rest = detail_line.substr(prefix.size() - 1);
    if (rest.size() > 1 && is_digit(rest[1])) return shown_name(unit).append(rest);
    reason.assign(error_text).append(", ").append(shown_name(unit)).append(rest);
    return reason;
  }
  reason.assign(error_text).append(", ").append(shown_name(unit));
  return reason;
}

// "# " and the text as a comment line of the CIF: control bytes, and bytes beyond ASCII in an
// ASCII CIF or in a text that is not UTF-8, written as \xNN; cut to the longest line.
void append_comment_text(std::string& line, std::string_view text) {
  constexpr char HEX[] = "0123456789abcdef";
  const bool escaped = note.ascii || !is_well_formed_utf8(text);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control_byte(byte) || (byte >= 0x80 && escaped)) {
      line += "\\x";
      line += HEX[byte >> 4];
      line += HEX[byte & 0xF];
    } else {
      line += c;
    }
  }
}

// Writes the note once, with nothing else; false when the system refused it.
bool write_note_text(std::string_view text, bool after_whole_items) {
  if (std::string* memory = note.file.memory) {
    if (after_whole_items) {
      const std::uint64_t end =
          std::min(note.file.extent->sent.load(), note.file.extent->item_start.load());
      if (memory->size() > end) memory->resize(end);
    }
    memory->append(text);
    return true;
  }
  if (note.file.handle == platform::NO_HANDLE) return false;
  if (after_whole_items && !platform::place_after_whole_items(note.file.handle, *note.file.extent))
    return false;
  return platform::write_all(note.file.handle, text.data(), text.size());
}

}  // namespace

void start_ending_note(const UnitName& input, std::string_view input_name, bool ascii) {
  note.stage = Stage::converting;
  note.input_path = input.path;
  note.input_name = input_name;
  note.ascii = ascii;
  note.complete = 0;
  platform::set_ending_note_count(0);
  tell_platform();
}

void note_unit_name(const UnitName& unit, std::string_view name) {
  Note::Named* slot = nullptr;
  for (Note::Named& named : note.named) {
    if (named.unit == &unit || (slot == nullptr && named.unit == nullptr)) slot = &named;
    if (named.unit == &unit) break;
  }
  if (slot == nullptr) return;
  slot->unit = &unit;
  slot->name = name;
}

void note_in_unit(const UnitName* unit, const NotedFile& file) {
  note.unit = unit;
  note.file = unit != nullptr ? file : NotedFile{};
  tell_platform();
}

void noted_unit_file(const UnitName& unit, const NotedFile& file) {
  if (&unit != note.unit) return;
  note.file = file;
  tell_platform();
}

void note_complete_blocks(std::uint64_t blocks) {
  note.complete = blocks;
  platform::set_ending_note_count(blocks);
}

void input_read_to_end() {
  if (note.stage == Stage::converting) note.stage = Stage::input_read;
  tell_platform();
}

void stop_ending_note() {
  note.stage = Stage::off;
  note.unit = nullptr;
  note.file = {};
  for (Note::Named& named : note.named) named = {};
  tell_platform();
}

bool write_report_note(std::string_view error_text, const UnitName& unit,
                       std::string_view detail_line, bool refused_write) {
  if (note.stage == Stage::off || note.unit == nullptr || note.file.extent == nullptr) return false;
  // The CIF's own write refused: this report's, or one of what it had collected, written just
  // before this report and refused there (its file then holds less than was sent to it).
  const platform::Handle handle = note.file.handle;
  const bool own = (refused_write && &unit == note.unit) ||
                   (handle != platform::NO_HANDLE && platform::is_regular_file(handle) &&
                    platform::file_size(handle) < note.file.extent->sent.load());
  if (note.stage == Stage::input_read && !own) return false;
  note.stage = Stage::off;
  tell_platform();
  std::string line;
  // A refused write may have cut a record short: the note begins a line of its own.
  if (own) line = LINE_END;
  line += NOTE_HEAD;
  append_comment_text(line, report_reason(error_text, unit, detail_line));
  if (!own) {
    TextBuilder<64> count;
    count.append(", ");
    append_count(count, note.complete);
    line += count.view();
  }
  if (line.size() > CIF_LINE_MAX) line.resize(utf8_safe_end(line, CIF_LINE_MAX));
  line += LINE_END;
  return write_note_text(line, !own) && !own;
}

std::string ended_after_line() {
  std::string line = console_line_head();
  TextBuilder<64> count;
  append_count(count, note.complete);
  line += count.view();
  return line;
}

}  // namespace refcif
