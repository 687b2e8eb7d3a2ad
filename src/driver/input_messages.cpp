#include "driver/input_messages.hpp"

#include <algorithm>
#include <charconv>

#include "common/utf8_cut.hpp"
#include "records/error_stream.hpp"
#include "records/fatal_report.hpp"

namespace refcif {
namespace {

// The space-group case leaves the switch for the final return, so every path yields a text.
std::string_view place_text(InputPlace place) {
  switch (place) {
    case InputPlace::formula_line: return "at the formula line";
    case InputPlace::cell_numbers: return "in the cell numbers";
    case InputPlace::space_group_line: break;
  }
  return "at the space-group line";
}

template <typename Number>
void append_integer(std::string& out, Number value) {
  // The longest 64-bit integer takes 20 characters, sign included. to_chars writes no terminator,
  // so the returned end pointer sets the length.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

// The cut is decided by length, not text.size(), because text may be only the kept part of a
// longer item. With length 41 the dots appear; with 40 the text is shown whole.
void append_shown(std::string& out, std::string_view text, std::size_t length, char quote) {
  constexpr char HEX[] = "0123456789abcdef";
  const bool cut = length > SHOWN_TEXT_LENGTH;
  if (cut) text = text.substr(0, utf8_safe_end(text, std::min(text.size(), SHOWN_TEXT_LENGTH)));
  out += quote;
  for (const char c : text) {
    // Without the unsigned conversion, UTF-8 bytes would be negative where char is signed, and
    // would pass the test for control bytes. An escape byte, 0x1B, comes out as \x1b.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  // The dots go inside the closing quote.
  if (cut) out += "...";
  out += quote;
}

void append_number(std::string& out, float value) {
  char digits[32];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Assigning to line_ discards the previous message, so a text handed to locate or warn must not be
// a view into line_. Views into text_ are fine, as this leaves it alone.
void InputMessages::begin_line(InputLocation where) {
  line_ = "refcif: ";
  line_ += input_.path;
  line_ += ':';
  append_integer(line_, where.line);
  if (where.column > 0) {
    line_ += ':';
    append_integer(line_, where.column);
  }
  line_ += ": ";
}

// Does not touch warnings_; a caller whose message counts as a warning adds to it itself, as
// check_volume does.
void InputMessages::locate(InputLocation where, std::string_view what, InputPlace place,
                           const BlockInFile& block) {
  begin_line(where);
  line_ += what;
  line_ += ' ';
  line_ += place_text(place);
  line_ += " of block ";
  append_integer(line_, block.number);
  line_ += " (data_new";
  line_ += block.label;
  line_ += ", ";
  append_shown(line_, block.title, block.title.size(), '"');
  line_ += ')';
  write_error_line(line_);
}

void InputMessages::warn(InputLocation where, std::string_view text, std::string_view label) {
  begin_line(where);
  line_ += "warning: ";
  line_ += text;
  line_ += " (data_new";
  line_ += label;
  line_ += ')';
  write_error_line(line_);
  ++warnings_;
}

void InputMessages::no_real_volume(InputLocation where, std::string_view what,
                                   const BlockInFile& block) {
  report_no_real_volume(block.label);
  locate(where, what, InputPlace::cell_numbers, block);
  ++warnings_;
}

}  // namespace refcif
