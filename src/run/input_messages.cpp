#include "run/input_messages.hpp"

#include <algorithm>

#include "cell/cell_checks.hpp"
#include "common/ascii_classes.hpp"
#include "common/text_builder.hpp"
#include "common/utf8_cut.hpp"
#include "records/error_stream.hpp"
#include "records/fatal_report.hpp"
#include "records/unit_state.hpp"

namespace refcif {
namespace {

std::string_view place_text(InputPlace place) {
  switch (place) {
    case InputPlace::formula_line: return "at the formula line";
    case InputPlace::cell_numbers: return "in the cell numbers";
    case InputPlace::space_group_line: break;
  }
  return "at the space-group line";
}

}  // namespace

void append_shown(std::string& out, std::string_view text, std::size_t length, char quote) {
  constexpr char HEX[] = "0123456789abcdef";
  const bool cut = length > SHOWN_TEXT_LENGTH;
  if (cut) text = text.substr(0, utf8_safe_end(text, std::min(text.size(), SHOWN_TEXT_LENGTH)));
  out += quote;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A tab is shown as well: a reader could not tell it from blanks.
    if (is_control_byte(byte) || byte == '\t') {
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  if (cut) out += "...";
  out += quote;
}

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

std::string_view InputMessages::located(InputLocation where, std::string_view what,
                                        InputPlace place, const BlockInFile& block) {
  begin_line(where);
  line_ += what;
  line_ += ' ';
  line_ += place_text(place);
  line_ += " of block ";
  append_integer(line_, block.number);
  line_ += " (data_";
  line_ += block.label;
  line_ += ", ";
  append_shown(line_, block.title, block.title.size(), '"');
  line_ += ')';
  return line_;
}

void InputMessages::warn(InputLocation where, std::string_view text, std::string_view label) {
  if (label.empty()) {
    // About the input as a whole, not about one of its blocks.
    begin_line(where);
    line_ += "warning: ";
    line_ += text;
    write_error_line(line_);
    ++warnings_;
    return;
  }
  // Most atom lines of a file may warn: the line is put together in storage of its own, and only
  // a line that does not fit in it (a long path or label) takes the general way, to the same
  // bytes.
  TextBuilder<480> line;
  const std::string_view path = input_.path;
  if (where.column > 0) {
    line.append_all("refcif: ", path, ':', where.line, ':', where.column, ": warning: ", text,
                    " (data_", label, ')');
  } else {
    line.append_all("refcif: ", path, ':', where.line, ": warning: ", text, " (data_", label, ')');
  }
  if (line.room() > 0) {
    write_error_line(line.view());
  } else {
    begin_line(where);
    line_ += "warning: ";
    line_ += text;
    line_ += " (data_";
    line_ += label;
    line_ += ')';
    write_error_line(line_);
  }
  ++warnings_;
}

void InputMessages::failed_blocks(std::uint64_t failed, std::uint64_t blocks) {
  line_ = "refcif: ";
  line_ += input_.path;
  line_ += ": ";
  append_integer(line_, failed);
  line_ += " of ";
  append_integer(line_, blocks);
  line_ += blocks == 1 ? " block failed" : " blocks failed";
  write_error_line(line_);
}

std::string_view InputMessages::line_not_read(ReadStatus status, InputLocation reached,
                                              InputPlace place, const BlockInFile& block) {
  if (status == ReadStatus::end_of_file) return located(reached, "the file ends", place, block);
  text_ = "the read was refused (" + last_failure_reason() + "),";
  return located(reached, text_, place, block);
}

std::string_view InputMessages::cell_not_read(const ListOutcome& read, const BlockInFile& block) {
  switch (read.failure) {
    case ListFailure::end_of_file:
      return line_not_read(ReadStatus::end_of_file, read.where, InputPlace::cell_numbers, block);
    case ListFailure::read_refused:
      return line_not_read(ReadStatus::failed, read.where, InputPlace::cell_numbers, block);
    default: break;
  }
  text_ = cell_refusal(read);
  text_ += ',';
  return located(read.where, text_, InputPlace::cell_numbers, block);
}

std::string InputMessages::cell_refusal(const ListOutcome& read) {
  std::string text;
  append_shown(text, read.refused.kept(), read.refused.length);
  switch (read.failure) {
    case ListFailure::range: text += " is beyond the single-precision range"; break;
    case ListFailure::quoted_text: text += " is a quoted text, not a number"; break;
    default: text += " is not a number"; break;
  }
  return text;
}

void InputMessages::check_cell(const CellNumbers& numbers, const ListOutcome& read,
                               std::string_view label) {
  for (int i = 0; i < 6; ++i) {
    const ListTarget& target = numbers.targets[i];
    if (target.filled != Filled::truth_value) continue;
    // A cell number is never a truth value: the list ran on into the line after the numbers.
    text_ = CELL_PARAMETER_NAMES[i];
    text_ += " was read from the truth value ";
    append_shown(text_, target.text.kept(), target.text.length);
    text_ += ", as ";
    append_number(text_, target.value);
    text_ += ": a cell number is missing";
    warn(target.item, text_, label);
  }
  if (read.unread.line > 0) {
    text_.clear();
    append_shown(text_, read.unread_text.kept(), read.unread_text.length);
    text_ += " after the sixth cell number is not read";
    warn(read.unread, text_, label);
  }
  for (int i = 0; i < 6; ++i) {
    const bool length = i < 3;
    const float value = numbers.targets[i].value;
    if (length ? length_is_possible(value) : angle_is_possible(value)) continue;
    text_ = length ? "cell length " : "cell angle ";
    text_ += CELL_PARAMETER_NAMES[i];
    text_ += " = ";
    append_number(text_, value);
    text_ += length ? " is not above 0" : " is not between 0 and 180";
    warn(numbers.targets[i].item, text_, label);
  }
  const ListTarget* angles = numbers.targets + 3;
  if (angles_look_like_radians(angles[0].value, angles[1].value, angles[2].value)) {
    text_ = "cell angles ";
    append_number(text_, angles[0].value);
    text_ += ", ";
    append_number(text_, angles[1].value);
    text_ += " and ";
    append_number(text_, angles[2].value);
    text_ += " look like radians, but are read as degrees (";
    append_number(text_, angles[0].value);
    text_ += " radians are ";
    append_number(text_, static_cast<float>(angles[0].value * 180.0 / 3.141592653589793));
    text_ += " degrees)";
    warn(angles[0].item, text_, label);
  }
}

void InputMessages::check_volume(const std::optional<float>& volume, const UnitCell& cell,
                                 InputLocation cell_begins, const BlockInFile& block) {
  if (volume) {
    if (volume_shows_zero(*volume)) warn(cell_begins, "the cell volume is 0.00", block.label);
    return;
  }
  report_no_real_volume(block.label);
  text_ = "the angles ";
  append_number(text_, cell.alpha);
  text_ += ", ";
  append_number(text_, cell.beta);
  text_ += " and ";
  append_number(text_, cell.gamma);
  text_ += " give no real volume,";
  write_error_line(located(cell_begins, text_, InputPlace::cell_numbers, block));
  ++warnings_;
}

}  // namespace refcif
