#include "driver/cif_block_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <span>

#include "common/utf8_cut.hpp"
#include "records/format_control.hpp"
#include "records/layout_check.hpp"
#include "records/record_format.hpp"

namespace refcif {
namespace {

using namespace layout;

constexpr ItemKind TEXT = ItemKind::text;
constexpr ItemKind REAL = ItemKind::real;

constexpr LayoutElement SHIFTED_LINE[] = {lit(" "), A()};
static_assert(edits_fit(SHIFTED_LINE, {TEXT}));
constexpr LayoutElement DATA_LINE[] = {A(), A()};
static_assert(edits_fit(DATA_LINE, {TEXT, TEXT}));
// The characters of one title line, one item each.
constexpr LayoutElement TITLE_LINE[] = {Aw(1, LINE_LENGTH)};
static_assert(edits_fit(TITLE_LINE, {TEXT}, LINE_LENGTH));
constexpr LayoutElement SHIFTED_TITLE_LINE[] = {lit(" "), Aw(1, LINE_LENGTH)};
static_assert(edits_fit(SHIFTED_TITLE_LINE, {TEXT}, LINE_LENGTH));
constexpr LayoutElement QUOTED_LINE[] = {A(4)};  // tag, delimiter, value, delimiter
static_assert(edits_fit(QUOTED_LINE, {TEXT, TEXT, TEXT, TEXT}));
constexpr LayoutElement LENGTH_LINE[] = {A(), F(9, 4)};
static_assert(edits_fit(LENGTH_LINE, {TEXT, REAL}));
constexpr LayoutElement ANGLE_LINE[] = {A(), F(7, 3)};
static_assert(edits_fit(ANGLE_LINE, {TEXT, REAL}));
constexpr LayoutElement VOLUME_LINE[] = {A(), F(12, 2)};
static_assert(edits_fit(VOLUME_LINE, {TEXT, REAL}));
constexpr LayoutElement UNKNOWN_VOLUME_LINE[] = {A(), Aw(12)};
static_assert(edits_fit(UNKNOWN_VOLUME_LINE, {TEXT, TEXT}));
constexpr LayoutElement NUMBER_LINE[] = {A(), I(4)};
static_assert(edits_fit(NUMBER_LINE, {TEXT, ItemKind::integer}));
constexpr LayoutElement QUOTED_VALUE_LINE[] = {A(3)};  // delimiter, value, delimiter
static_assert(edits_fit(QUOTED_VALUE_LINE, {TEXT, TEXT, TEXT}));

constexpr std::string_view TEXT_FIELD_DELIMITER = ";";

constexpr std::string_view ATOM_LOOP_HEADER[] = {
    "loop_",
    "_atom_site_label",
    "_atom_site_symmetry_multiplicity",
    "_atom_site_Wyckoff_symbol",
    "_atom_site_fract_x",
    "_atom_site_fract_y",
    "_atom_site_fract_z",
    "_atom_site_occupancy",
    "_atom_site_Uiso_or_Biso",
};

void write_items(TextUnit& unit, std::span<const LayoutElement> layout,
                 std::initializer_list<OutputItem> items) {
  write_formatted(unit, RecordFormat{layout}, {items.begin(), items.size()});
}

void write_line(TextUnit& unit, std::string_view text) {
  write_items(unit, LINE_ELEMENTS, {text_item(text)});
}

// A line of a text field may not begin with ";", which would end the field.
void write_text_field_line(TextUnit& unit, std::string_view text) {
  if (!text.empty() && text.front() == ';') {
    write_items(unit, SHIFTED_LINE, {text_item(text)});
  } else {
    write_line(unit, text);
  }
}

bool holds_closing_pair(std::string_view value, char delimiter) {
  for (std::size_t i = 0; i + 1 < value.size(); ++i) {
    if (value[i] == delimiter && (value[i + 1] == ' ' || value[i + 1] == '\t')) return true;
  }
  return false;
}

// A field read full to its length may end in half a character that the cut left behind.
template <std::size_t N>
std::string_view without_cut_character(const FixedText<N>& field) {
  const std::string_view text = field.trimmed();
  if (text.size() < N) return text;
  const std::string_view kept = text.substr(0, utf8_safe_end(text, N));
  return kept.substr(0, trimmed_length(kept));
}

// The kept part of a field as read: in UTF-8 without a character the cut left incomplete.
template <std::size_t N>
std::string_view kept_text(const FixedText<N>& field, TextReading reading, bool cut = false) {
  if (reading != TextReading::utf8) return field.trimmed();
  if (!cut) return without_cut_character(field);
  // Cut as read and shortened since (the formula, left-justified): the end of the text is where
  // the cut was.
  const std::string_view text = field.trimmed();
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

std::string_view delimiter_for(QuoteStyle style) {
  return style == QuoteStyle::double_quotes ? "\"" : "'";
}

// The lines that --explicit adds to every block are short and fixed in form: each is put
// together whole and sent as one record, with the line end (CR LF) the formatted records get.
constexpr std::size_t SHORT_LINE_ROOM = 128;

struct ShortLine {
  char text[SHORT_LINE_ROOM];
  std::size_t length = 0;

  // Whether the parts and the line end fit.
  static bool fits(std::initializer_list<std::string_view> parts) {
    std::size_t length = 2;
    for (std::string_view part : parts) length += part.size();
    return length <= SHORT_LINE_ROOM;
  }
  void add(std::string_view part) {
    assert(length + part.size() <= SHORT_LINE_ROOM - 2);
    if (!part.empty()) std::memcpy(text + length, part.data(), part.size());
    length += part.size();
  }
  void send(TextUnit& unit) {
    text[length++] = '\r';
    text[length++] = '\n';
    send_record(unit, text, length);
  }
};

// A line of one text, as write_line writes it.
template <std::size_t N>
void send_fixed_line(TextUnit& unit, const char (&line)[N]) {
  ShortLine out;
  out.add({line, N - 1});
  out.send(unit);
}

}  // namespace

QuoteStyle quote_style(std::string_view value) {
  if (!holds_closing_pair(value, '\'')) return QuoteStyle::apostrophes;
  if (!holds_closing_pair(value, '"')) return QuoteStyle::double_quotes;
  return QuoteStyle::text_field;
}

void CifBlockWriter::write_data_line(std::string_view label) {
  write_items(unit, DATA_LINE, {text_item("data_new"), text_item(label)});
}

DecodedText CifBlockWriter::write_title_section(const TitleText& title, TextReading reading) {
  write_line(unit, "_publ_section_title");
  write_line(unit, TEXT_FIELD_DELIMITER);
  // Cut at every 80th byte as read regardless of words, moved back only so as not to split a
  // UTF-8 character; each piece is then decoded on its own. A blank title still gives one empty
  // line.
  DecodedText decoded;
  const std::string_view text = kept_text(title, reading);
  std::size_t start = 0;
  do {
    std::size_t end = std::min(start + LINE_LENGTH, text.size());
    if (end < text.size() && reading == TextReading::utf8) {
      end = std::max(utf8_safe_end(text, end), start + 1);
    }
    const std::string_view piece = text.substr(start, end - start);
    char out[TextDecoder::room_for(LINE_LENGTH)];
    const std::string_view written = written_text(piece, reading, coding, out, decoded);
    if (written == piece) {
      const bool shifted = !piece.empty() && piece.front() == ';';
      const std::span<const LayoutElement> layout =
          shifted ? std::span<const LayoutElement>(SHIFTED_TITLE_LINE) : TITLE_LINE;
      write_items(unit, layout, {one_item_per_character(piece)});
    } else {
      // Decoded, a piece may pass 80 bytes: it goes as one text.
      write_text_field_line(unit, written);
    }
    start = end;
  } while (start < text.size());
  write_line(unit, TEXT_FIELD_DELIMITER);
  return decoded;
}

DecodedText CifBlockWriter::write_formula_sum(const LineText& formula_text, TextReading reading,
                                              bool cut) {
  return quoted_line(FORMULA_SUM_TAG, formula_text, reading, cut);
}

void CifBlockWriter::write_cell_lines(const UnitCell& cell) {
  write_items(unit, LENGTH_LINE, {text_item("_cell_length_a       "), real_item(cell.a)});
  write_items(unit, LENGTH_LINE, {text_item("_cell_length_b       "), real_item(cell.b)});
  write_items(unit, LENGTH_LINE, {text_item("_cell_length_c       "), real_item(cell.c)});
  write_items(unit, ANGLE_LINE, {text_item("_cell_angle_alpha    "), real_item(cell.alpha)});
  write_items(unit, ANGLE_LINE, {text_item("_cell_angle_beta     "), real_item(cell.beta)});
  write_items(unit, ANGLE_LINE, {text_item("_cell_angle_gamma    "), real_item(cell.gamma)});
}

void CifBlockWriter::write_volume_line(std::optional<float> volume) {
  constexpr std::string_view tag = "_cell_volume     ";
  if (volume) {
    write_items(unit, VOLUME_LINE, {text_item(tag), real_item(*volume)});
  } else {
    write_items(unit, UNKNOWN_VOLUME_LINE, {text_item(tag), text_item("?")});
  }
}

DecodedText CifBlockWriter::write_symmetry_line(const LineText& space_group, TextReading reading) {
  return quoted_line(SPACE_GROUP_TAG, space_group, reading);
}

void CifBlockWriter::write_atom_loop_header() {
  for (std::string_view line : ATOM_LOOP_HEADER) write_line(unit, line);
}

void CifBlockWriter::write_atom_line(const LineText& atom_line) {
  // Only a line full to its 80th column can end in half a character left by the cut; it gets
  // blanks in their place, so that the line keeps its 80 columns.
  if (atom_line[LINE_LENGTH - 1] != ' ') {
    const std::size_t kept = without_cut_character(atom_line).size();
    if (kept < LINE_LENGTH) {
      write_line(unit, LineText(atom_line.view().substr(0, kept)).view());
      return;
    }
  }
  write_line(unit, atom_line.view());
}

DecodedText CifBlockWriter::quoted_line(std::string_view tag, const LineText& value,
                                        TextReading reading, bool cut) {
  DecodedText decoded;
  char out[TextDecoder::room_for(LINE_LENGTH)];
  quoted_line(tag, written_text(kept_text(value, reading, cut), reading, coding, out, decoded));
  return decoded;
}

void CifBlockWriter::quoted_line(std::string_view tag, std::string_view text) {
  const QuoteStyle style = quote_style(text);
  if (style == QuoteStyle::text_field) {
    write_line(unit, tag.substr(0, trimmed_length(tag)));
    write_line(unit, TEXT_FIELD_DELIMITER);
    write_text_field_line(unit, text);
    write_line(unit, TEXT_FIELD_DELIMITER);
    return;
  }
  const std::string_view delimiter = delimiter_for(style);
  write_items(unit, QUOTED_LINE,
              {text_item(tag), text_item(delimiter), text_item(text), text_item(delimiter)});
}

void CifBlockWriter::write_setting_name_line(std::string_view setting_name) {
  short_quoted_line(SETTING_NAME_TAG, setting_name);
}

void CifBlockWriter::write_int_tables_number_line(int number) {
  constexpr std::string_view tag = "_symmetry_Int_Tables_number";
  if (number < 1 || number > 999) {
    write_items(unit, NUMBER_LINE, {text_item(tag), integer_item(number)});
    return;
  }
  // As I4 writes it: right-justified in four columns.
  char digits[4] = {' ', ' ', ' ', ' '};
  for (int i = 3; number > 0; --i, number /= 10) digits[i] = static_cast<char>('0' + number % 10);
  ShortLine out;
  out.add(tag);
  out.add({digits, sizeof digits});
  out.send(unit);
}

void CifBlockWriter::write_hall_symbol_line(std::string_view hall_symbol) {
  short_quoted_line(HALL_SYMBOL_TAG, hall_symbol);
}

void CifBlockWriter::short_quoted_line(std::string_view tag, std::string_view text) {
  const QuoteStyle style = quote_style(text);
  const std::string_view delimiter = delimiter_for(style);
  if (style == QuoteStyle::text_field || !ShortLine::fits({tag, delimiter, text, delimiter})) {
    quoted_line(tag, text);
    return;
  }
  ShortLine out;
  for (std::string_view part : {tag, delimiter, text, delimiter}) out.add(part);
  out.send(unit);
}

void CifBlockWriter::write_operations_loop(const SettingOperations& operations) {
  send_fixed_line(unit, "loop_");
  send_fixed_line(unit, "_symmetry_equiv_pos_as_xyz");
  // Up to 192 rows a block: each is put together whole from the setting's kept text and sent as
  // one record, the line end of write_formatted's records (CR LF) included.
  char row[OperationText::CAPACITY + 4];
  for (int k = 0; k < operations.count; ++k) {
    const std::string_view text = operations.texts[k].view();
    // An operation holds no quote at all, so apostrophes always delimit it.
    assert(quote_style(text) == QuoteStyle::apostrophes);
    row[0] = '\'';
    std::memcpy(row + 1, text.data(), text.size());
    row[text.size() + 1] = '\'';
    row[text.size() + 2] = '\r';
    row[text.size() + 3] = '\n';
    send_record(unit, row, text.size() + 4);
  }
}

void CifBlockWriter::write_type_symbol_header() { send_fixed_line(unit, "_atom_site_type_symbol"); }

}  // namespace refcif
