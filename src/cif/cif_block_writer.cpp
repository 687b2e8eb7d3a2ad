#include "cif/cif_block_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>

#include "cif/atom_loop.hpp"
#include "cif/cell_items.hpp"
#include "cif/crystal_items.hpp"
#include "cif/quote_style.hpp"
#include "common/ascii_classes.hpp"
#include "common/line_end.hpp"
#include "common/short_copy.hpp"
#include "common/text_builder.hpp"
#include "common/utf8_cut.hpp"
#include "common/utf8_text.hpp"
#include "records/format_control.hpp"
#include "records/layout_check.hpp"
#include "records/output_editing.hpp"
#include "records/record_format.hpp"
#include "records/record_line.hpp"
#include "records/record_room.hpp"

namespace refcif {
namespace {

using namespace layout;

// The block's own records are plain runs of fields, put together with RecordLine; each carries
// its layout in a comment, or in its table (cell_items.hpp for the cell and volume lines): (A4)
// for a quoted line (tag, delimiter, value, delimiter), (A, A)
// for the data line, (80A1) and (" ", 80A1) for a title line, (" ", A) for a shifted line.

constexpr std::string_view TEXT_FIELD_DELIMITER = ";";

// The two records that open the title section.
constexpr std::string_view TITLE_SECTION_START = "_publ_section_title\r\n;\r\n";

void write_line(TextUnit& unit, std::string_view text) { send_line(unit, text); }

// A line of a text field may not begin with ";", which would end the field.
bool needs_shift(std::string_view text) { return !text.empty() && text.front() == ';'; }

void write_text_field_line(TextUnit& unit, std::string_view text) {
  RecordLine line;
  if (needs_shift(text)) line.text(" ");
  line.text(text).send(unit);
}

// A field read full to its length may end in half a character that the cut left behind.
// `text` is the field of N bytes without its trailing blanks.
template <std::size_t N>
std::string_view without_cut_character(std::string_view text) {
  if (text.size() < N) return text;
  const std::string_view kept = text.substr(0, utf8_safe_end(text, N));
  return kept.substr(0, trimmed_length(kept));
}
template <std::size_t N>
std::string_view without_cut_character(const FixedText<N>& field) {
  return without_cut_character<N>(field.trimmed());
}

// The kept part of a field as read, given without its trailing blanks: in UTF-8 without a
// character the cut left incomplete.
template <std::size_t N>
std::string_view kept_text(std::string_view text, TextReading reading, bool cut = false) {
  if (reading != TextReading::utf8) return text;
  if (!cut) return without_cut_character<N>(text);
  // Cut as read and shortened since (the formula, left-justified): the end of the text is where
  // the cut was.
  const std::string_view kept = text.substr(0, utf8_safe_end(text, text.size()));
  return kept.substr(0, trimmed_length(kept));
}

// A piece of input text as it is written: the piece itself when decoding leaves it as it is,
// the common case, else its decoded form in `out` (room_for(piece.size()) bytes).
std::string_view written_text(std::string_view piece, TextReading reading, TextCoding coding,
                              char* out, DecodedText& decoded) {
  if (is_plain_text(piece)) return piece;
  TextDecoder decoder;
  decoder.start(reading, coding);
  std::size_t length = decoder.decode(piece, out);
  length += decoder.finish(out + length);
  const DecodedText& result = decoder.result();
  decoded.control_characters += result.control_characters;
  decoded.uncoded_characters += result.uncoded_characters;
  if (result.switched && !decoded.switched) {
    decoded.switched = true;
    decoded.switch_offset = result.switch_offset;
  }
  return {out, length};
}

// The lines that --explicit adds to every block are short and fixed in form: each is put
// together whole and sent as one record, with the line end (CR LF) the formatted records get.
constexpr std::size_t SHORT_LINE_ROOM = 128;

// Whether the parts and the line end fit.
bool short_line_fits(std::initializer_list<std::string_view> parts) {
  std::size_t length = LINE_END.size();
  for (std::string_view part : parts) length += part.size();
  return length <= SHORT_LINE_ROOM;
}

// The parts (texts or characters) and the line end, which must fit.
template <typename... Parts>
void send_short_line(TextUnit& unit, const Parts&... parts) {
  TextBuilder<SHORT_LINE_ROOM> line;
  line.append_all(parts..., LINE_END);
  assert(line.view().ends_with(LINE_END));  // nothing cut: no part holds a line end
  send_record(unit, line.text, line.size());
}

// A line of one text, as write_line writes it.
template <std::size_t N>
void send_fixed_line(TextUnit& unit, const char (&line)[N]) {
  send_short_line(unit, std::string_view(line, N - 1));
}

}  // namespace

void CifBlockWriter::write_data_line(std::string_view label) {
  RecordLine().text("data_").text(label).send(unit);
}

DecodedText CifBlockWriter::write_title_section(const TitleText& title, TextReading reading) {
  return write_title_section(title, trimmed_length(title), reading);
}

DecodedText CifBlockWriter::write_title_section(const TitleText& title, std::size_t length,
                                                TextReading reading) {
  assert(length == trimmed_length(title));
  // The tag, the delimiters and the lines between them are one item.
  begin_item(unit);
  send_records(unit, TITLE_SECTION_START);
  // Cut at every 80th byte as read regardless of words, moved back only so as not to split a
  // UTF-8 character; each piece is then decoded on its own. A blank title still gives one empty
  // line.
  DecodedText decoded;
  const std::string_view text = kept_text<TITLE_LENGTH>({title.data(), length}, reading);
  std::size_t start = 0;
  do {
    std::size_t end = std::min(start + LINE_LENGTH, text.size());
    if (end < text.size() && reading == TextReading::utf8) {
      end = std::max(utf8_safe_end(text, end), start + 1);
    }
    const std::string_view piece = text.substr(start, end - start);
    char out[TextDecoder::room_for(LINE_LENGTH)];
    const std::string_view written = written_text(piece, reading, coding, out, decoded);
    // The piece as it is fills at most 80 columns, one character each (80A1); decoded, it may
    // pass 80 bytes and goes as one text. Either way it is the characters themselves.
    write_text_field_line(unit, written);
    start = end;
  } while (start < text.size());
  write_line(unit, TEXT_FIELD_DELIMITER);
  end_item(unit);
  return decoded;
}

DecodedText CifBlockWriter::write_formula_sum(const LineText& formula_text, TextReading reading,
                                              bool cut) {
  return quoted_line(FORMULA_SUM_TAG, formula_text, reading, cut);
}

void CifBlockWriter::write_cell_lines(const UnitCell& cell) {
  // Each tag and its field put together with the others from the table of cell lines, and the
  // six records sent together.
  char lines[CELL_LINES_BYTES];
  char* at = lines;
  for (const CellLine& line : CELL_LINES) {
    const CellItem& item = line.item;
    std::memcpy(at, item.tag_text.data(), item.tag_text.size());
    at += item.tag_text.size();
    edit_fixed(cell.*line.value, item.width, item.decimals, at);
    at += item.width;
    at += put_line_end(at);
  }
  send_records(unit, {lines, static_cast<std::size_t>(at - lines)});
}

void CifBlockWriter::write_volume_line(std::optional<float> volume) {
  RecordLine line;
  line.text(VOLUME_ITEM.tag_text);
  if (volume) {
    line.fixed(*volume, VOLUME_ITEM.width, VOLUME_ITEM.decimals);
  } else {
    line.text("?", VOLUME_ITEM.width);
  }
  line.send(unit);
}

DecodedText CifBlockWriter::write_symmetry_line(const LineText& space_group, TextReading reading) {
  return quoted_line(SPACE_GROUP_TAG, space_group, reading);
}

void CifBlockWriter::write_comment_line(std::string_view text) {
  constexpr std::size_t CIF_LINE_MAX = 2048;
  constexpr char HEX[] = "0123456789abcdef";
  const bool escaped = coding == TextCoding::cif_ascii || !is_well_formed_utf8(text);
  std::string line = "# ";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && escaped) {
      line += "\\x";
      line += HEX[byte >> 4];
      line += HEX[byte & 0xF];
    } else {
      line += c;
    }
  }
  if (line.size() > CIF_LINE_MAX) line.resize(utf8_safe_end(line, CIF_LINE_MAX));
  write_line(unit, line);
}

void CifBlockWriter::write_atom_loop_header() { send_records(unit, ATOM_LOOP_HEADER); }

DecodedText CifBlockWriter::quoted_line(std::string_view tag, const LineText& value,
                                        TextReading reading, bool cut) {
  DecodedText decoded;
  char out[TextDecoder::room_for(LINE_LENGTH)];
  quoted_line(tag, written_text(kept_text<LINE_LENGTH>(value.trimmed(), reading, cut), reading,
                                coding, out, decoded));
  return decoded;
}

void CifBlockWriter::quoted_line(std::string_view tag, std::string_view text) {
  const QuoteStyle style = quote_style(text);
  if (style == QuoteStyle::text_field) {
    begin_item(unit);
    write_line(unit, tag.substr(0, trimmed_length(tag)));
    write_line(unit, TEXT_FIELD_DELIMITER);
    write_text_field_line(unit, text);
    write_line(unit, TEXT_FIELD_DELIMITER);
    end_item(unit);
    return;
  }
  const std::string_view delimiter = delimiter_for(style);
  RecordLine().text(tag).text(delimiter).text(text).text(delimiter).send(unit);  // (A4)
}

void CifBlockWriter::write_setting_name_line(std::string_view setting_name) {
  short_quoted_line(SETTING_NAME_TAG, setting_name);
}

void CifBlockWriter::write_int_tables_number_line(int number) {
  constexpr std::string_view tag = "_symmetry_Int_Tables_number";
  // The tables number their groups 1 to 230: (A, I4).
  assert(number >= 1 && number <= 230);
  constexpr int WIDTH = 4;
  char field[WIDTH];
  edit_integer(number, WIDTH, field);
  send_short_line(unit, tag, std::string_view(field, WIDTH));
}

void CifBlockWriter::write_hall_symbol_line(std::string_view hall_symbol) {
  short_quoted_line(HALL_SYMBOL_TAG, hall_symbol);
}

void CifBlockWriter::short_quoted_line(std::string_view tag, std::string_view text) {
  const QuoteStyle style = quote_style(text);
  const std::string_view delimiter = delimiter_for(style);
  if (style == QuoteStyle::text_field || !short_line_fits({tag, delimiter, text, delimiter})) {
    quoted_line(tag, text);
    return;
  }
  send_short_line(unit, tag, delimiter, text, delimiter);
}

void CifBlockWriter::write_operations_loop(std::span<const std::string_view> operations) {
  // One item, the loop with its rows: a loop without a row is no CIF. Up to 192 rows a block,
  // put together one after another and sent together (send_records). The longest operation has
  // 22 characters; one longer than ROOM would go as a record of its own.
  begin_item(unit);
  constexpr std::size_t ROOM = 64;
  constexpr std::string_view HEADER = "loop_\r\n_symmetry_equiv_pos_as_xyz\r\n";
  char rows[4096];
  std::memcpy(rows, HEADER.data(), HEADER.size());
  std::size_t used = HEADER.size();
  const auto send_rows = [&] {
    send_records(unit, {rows, used});
    used = 0;
  };
  for (const std::string_view text : operations) {
    // An operation holds no quote at all, so apostrophes always delimit it.
    assert(quote_style(text) == QuoteStyle::apostrophes);
    if (text.size() > ROOM) {
      send_rows();
      RecordLine().text("'").text(text).text("'").send(unit);
      continue;
    }
    if (used + ROOM + 2 + LINE_END.size() > sizeof rows) send_rows();
    rows[used++] = '\'';
    copy_short(rows + used, text.data(), text.size());
    used += text.size();
    rows[used++] = '\'';
    used += put_line_end(rows + used);
  }
  send_rows();
  end_item(unit);
}

void CifBlockWriter::write_type_symbol_header() { send_short_line(unit, TYPE_SYMBOL_COLUMN); }

void CifBlockWriter::write_displacement_columns(const DisplacementKind& kind) {
  send_short_line(unit, kind.column);
  send_short_line(unit, ADP_TYPE_COLUMN);
}

void CifBlockWriter::write_formula_units_line(int formula_units) {
  assert(formula_units >= 1 && formula_units <= FORMULA_UNITS_MAX);
  char field[FORMULA_UNITS_ITEM.width];
  edit_integer(formula_units, FORMULA_UNITS_ITEM.width, field);
  send_short_line(unit, FORMULA_UNITS_ITEM.tag_text, std::string_view(field, sizeof field));
}

void CifBlockWriter::write_density_line(double density) {
  if (!(density > 0)) return;
  char field[DENSITY_ITEM.width];
  // Edited as every number of a block is, from single precision: below 32 g/cm^3, more than any
  // crystal has, its steps are under 4e-6, far below the third decimal.
  edit_fixed(static_cast<float>(density), DENSITY_ITEM.width, DENSITY_ITEM.decimals, field);
  const std::string_view number(field, sizeof field);
  if (number.front() == '*' || number.ends_with(" 0.000")) return;
  send_short_line(unit, DENSITY_ITEM.tag_text, number);
}

void CifBlockWriter::write_audit_creation_line(std::string_view program) {
  short_quoted_line(AUDIT_CREATION_TAG, program);
}

void CifBlockWriter::write_atom_type_loop(std::span<const std::string_view> symbols) {
  if (symbols.empty()) return;
  // One item, the loop with its rows, as the operations' loop.
  begin_item(unit);
  send_fixed_line(unit, "loop_");
  send_short_line(unit, ATOM_TYPE_COLUMN);
  for (const std::string_view symbol : symbols) send_short_line(unit, symbol);
  end_item(unit);
}

}  // namespace refcif
