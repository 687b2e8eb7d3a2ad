#include "rows/atom_row.hpp"

#include <bit>
#include <cassert>
#include <cstring>

#include "cif/cif_number.hpp"
#include "cif/quote_style.hpp"
#include "common/ascii_classes.hpp"
#include "common/fixed_text.hpp"
#include "common/utf8_cut.hpp"
#include "rows/atom_line_scan.hpp"
#include "rows/row_numbers.hpp"

namespace refcif {

namespace {

// A fraction: digits, "/", digits.
bool is_fraction(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != slash && !is_digit(text[i])) return false;
  }
  return true;
}

// A number with a decimal comma: a sign or none, digits, ",", digits.
bool has_decimal_comma(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != comma && !is_digit(text[i])) return false;
  }
  return true;
}

// "; x '1/2' is not a number to a CIF reader", or for several "x, y and z are not numbers to a
// CIF reader (x is '1/2')"; a fraction or a decimal comma says how to write it.
void describe_number_faults(const AtomRowMend& mend, AtomRowNote& note) {
  const int faults = std::popcount(mend.number_faults);
  int listed = 0;
  std::string_view first_name;
  for (std::size_t value = FIRST_NUMBER_VALUE; value < ATOM_ROW_VALUES; ++value) {
    if ((mend.number_faults & (1u << value)) == 0) continue;
    const std::string_view name = NUMBER_VALUE_NAMES[value - FIRST_NUMBER_VALUE];
    if (listed == 0) first_name = name;
    if (listed > 0) note.append(listed + 1 == faults ? " and " : ", ");
    note.append(name);
    ++listed;
  }
  const std::string_view shown = mend.first_fault.view();
  const std::string_view more = mend.first_fault_length > shown.size() ? "..." : "";
  if (faults == 1) {
    note.append_all(" '", shown, more, "' is not a number to a CIF reader");
  } else {
    note.append_all(" are not numbers to a CIF reader (", first_name, " is '", shown, more, "')");
  }
  if (more.empty() && is_fraction(shown)) note.append("; write fractions as decimals");
  if (more.empty() && has_decimal_comma(shown)) note.append("; write a decimal point");
}

}  // namespace

void AtomRowMend::note_number_fault(std::size_t field, std::string_view text) {
  if (number_faults == 0) {
    first_fault.clear();
    first_fault.append(text.substr(0, utf8_safe_end(text, std::min(text.size(), SHOWN_VALUE))));
    first_fault_length = text.size();
  }
  number_faults |= static_cast<std::uint8_t>(1u << field);
}

AtomRowNote describe(const AtomRowMend& mend) {
  AtomRowNote note;
  const bool count_wrong = mend.field_count != ATOM_ROW_VALUES;
  if (count_wrong) {
    note.append("atom line has ");
    note.append(mend.field_count);
    note.append(mend.field_count == 1 ? " field, not 8; " : " fields, not 8; ");
    note.append(mend.field_count < ATOM_ROW_VALUES
                    ? "'?' written for the missing"
                    : "the fields after the eighth written as a comment");
  }
  if (mend.quoted_fields != 0) {
    note.append(count_wrong ? "; " : "atom line ");
    const int quoted = std::popcount(mend.quoted_fields);
    note.append(quoted == 1 ? "field " : "fields ");
    int listed = 0;
    for (unsigned field = 0; field < ATOM_ROW_VALUES; ++field) {
      if ((mend.quoted_fields & (1u << field)) == 0) continue;
      if (listed > 0) note.append(listed + 1 == quoted ? " and " : ", ");
      note.append(field + 1);
      ++listed;
    }
    note.append(" cannot stand bare in a CIF loop; written quoted");
  }
  if (mend.number_faults != 0) {
    note.append(mend.mended() ? "; " : "atom line ");
    describe_number_faults(mend, note);
  }
  return note;
}

std::size_t AtomRowWriter::write_line(std::string_view line, char* out) {
  return write_line(line, scan_atom_line(line), out);
}

std::size_t AtomRowWriter::write_line(std::string_view line, const AtomLineScan& scan, char* out) {
  // A field longer than the hold is quoted unexamined, so such a line takes the general path.
  if (!scan.eight_bare_fields() || line.size() > FIELD_HOLD || eighth_value_ != nullptr) {
    start();
    const std::size_t written = take(line, out);
    return written + finish(out + written);
  }
  mend_.field_count = ATOM_ROW_VALUES;
  mend_.quoted_fields = 0;
  mend_.number_faults = 0;
  if (scan.number_faults != 0) {
    const RowNumberFaults faults = row_number_faults(line);
    mend_.note_number_fault(static_cast<std::size_t>(std::countr_zero(faults.values)),
                            faults.first);
    mend_.number_faults = faults.values;
  }
  // The row of a plain line, less the line end that the caller puts.
  const std::size_t size =
      ninth_.empty() ? write_plain_row(line, out) : write_plain_row(line, ninth_, out);
  return size - LINE_END.size();
}

void AtomRowWriter::start() {
  mend_ = {};
  row_length_ = 0;
  in_field_ = false;
  in_comment_ = false;
  overflowed_ = false;
  held_size_ = 0;
  eighth_.clear();
}

std::size_t AtomRowWriter::write_ninth(char* out) {
  std::size_t written = copy(ninth_, out);
  if (eighth_value_ != nullptr) {
    written += copy(" ", out + written);
    written += copy(eighth_value_(eighth_.view()), out + written);
    if (!after_eighth_.empty()) {
      written += copy(" ", out + written);
      written += copy(after_eighth_, out + written);
    }
  }
  return written;
}

std::size_t AtomRowWriter::copy(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  row_length_ += text.size();
  return text.size();
}

void AtomRowWriter::mark_quoted() {
  mend_.quoted_fields |= static_cast<std::uint8_t>(1u << (mend_.field_count - 1));
}

namespace {

// The delimiters of a field that cannot stand bare. It holds no blank, tab or line end, so only
// a delimiter followed by "#", where gemmi ends a value, can close it early: then the other one.
// A field that holds both pairs has no quoting that every reader ends where it does, nor may a
// row take the lines of a text field: it keeps the apostrophes.
std::string_view delimiter_of(std::string_view field) {
  return quote_style(field) == QuoteStyle::double_quotes ? "\"" : "'";
}

}  // namespace

// A field of the first eight that stands bare: noted when it is in a number column and no number.
void AtomRowWriter::check_number(std::string_view field) {
  const std::size_t value = static_cast<std::size_t>(mend_.field_count - 1);
  if (is_number_value(value) && !reads_as_cif_number(field)) mend_.note_number_fault(value, field);
}

// One of the first eight fields, held whole: written bare or between delimiters.
std::size_t AtomRowWriter::end_field(std::string_view field, char* out) {
  if (can_stand_bare(field)) {
    check_number(field);
    return copy(field, out);
  }
  mark_quoted();
  const std::string_view delimiter = delimiter_of(field);
  std::size_t written = copy(delimiter, out);
  written += copy(field, out + written);
  return written + copy(delimiter, out + written);
}

std::size_t AtomRowWriter::take(std::string_view chunk, char* out) {
  assert(chunk.find_first_of("\r\n") == std::string_view::npos);
  // The row is the line with a few insertions: chunk[from, i) passes unchanged and is written
  // in one piece when an insertion or the end of the chunk comes.
  std::size_t written = 0;
  std::size_t from = 0;
  const auto pass = [&](std::size_t to) {
    written += copy(chunk.substr(from, to - from), out + written);
    from = to;
  };
  const auto insert = [&](std::string_view text) { written += copy(text, out + written); };
  std::size_t i = 0;
  while (i < chunk.size()) {
    if (!in_field_) {
      while (i < chunk.size() && is_field_separator(chunk[i])) ++i;
      if (i == chunk.size()) break;
      in_field_ = true;
      overflowed_ = false;
      held_size_ = 0;
      if (++mend_.field_count > ATOM_ROW_VALUES && !in_comment_) {
        pass(i);
        if (!ninth_.empty()) {
          written += write_ninth(out + written);
          insert(" ");
        }
        insert("# ");
        in_comment_ = true;
      }
    }
    const std::size_t start = i;
    while (i < chunk.size() && !is_field_separator(chunk[i])) ++i;
    const std::string_view piece = chunk.substr(start, i - start);
    const bool field_ends = i < chunk.size();
    if (field_ends) in_field_ = false;
    if (in_comment_) continue;  // the comment is the rest of the line as it stands
    if (eighth_value_ != nullptr && mend_.field_count == ATOM_ROW_VALUES) eighth_.append(piece);
    if (!overflowed_ && held_size_ + piece.size() > FIELD_HOLD) {
      mark_quoted();
      pass(start);
      insert("'");
      insert({held_, held_size_});
      held_size_ = 0;
      overflowed_ = true;
    }
    if (overflowed_) {
      if (field_ends) {
        pass(i);
        insert("'");
      }
    } else if (field_ends && held_size_ == 0) {  // the whole field is in this chunk
      if (!can_stand_bare(piece)) {
        mark_quoted();
        pass(start);
        insert(delimiter_of(piece));
        pass(i);
        insert(delimiter_of(piece));
      } else {
        check_number(piece);
      }
    } else {  // the field goes on past this chunk or began before it: held, to be examined whole
      pass(start);
      from = i;
      std::memcpy(held_ + held_size_, piece.data(), piece.size());
      held_size_ += piece.size();
      if (field_ends) {
        written += end_field({held_, held_size_}, out + written);
        held_size_ = 0;
      }
    }
  }
  pass(chunk.size());
  return written;
}

std::size_t AtomRowWriter::finish(char* out) {
  std::size_t written = 0;
  if (in_field_ && !in_comment_) {
    written += overflowed_ ? copy("'", out) : end_field({held_, held_size_}, out);
    in_field_ = false;
  }
  for (std::uint64_t field = mend_.field_count; field < ATOM_ROW_VALUES; ++field) {
    written += copy(" ?", out + written);
  }
  if (!ninth_.empty()) {
    if (!in_comment_) {
      written += copy(" ", out + written);
      written += write_ninth(out + written);
    }
    return written;
  }
  if (row_length_ < ATOM_ROW_MIN_LENGTH) {
    const std::size_t fill = ATOM_ROW_MIN_LENGTH - static_cast<std::size_t>(row_length_);
    std::memset(out + written, ' ', fill);
    written += fill;
    row_length_ += fill;
  }
  return written;
}

}  // namespace refcif
