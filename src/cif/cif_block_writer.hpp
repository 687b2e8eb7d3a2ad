// The lines of one CIF data block, written group by group to the output unit.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "common/line_text.hpp"
#include "common/text_decoder.hpp"
#include "common/unit_cell.hpp"
#include "records/text_unit.hpp"

namespace refcif {

// Tags of the quoted lines, their three blanks included; the opening delimiter follows them.
inline constexpr std::string_view FORMULA_SUM_TAG = "_chemical_formula_sum   ";
inline constexpr std::string_view SPACE_GROUP_TAG = "_symmetry_space_group_name_H-M   ";
inline constexpr std::string_view SETTING_NAME_TAG = "_space_group_name_H-M_alt   ";
inline constexpr std::string_view HALL_SYMBOL_TAG = "_symmetry_space_group_name_Hall   ";

// How a value stands on a quoted line. A CIF quoted value ends at its delimiter followed by
// white space (or, for gemmi, by "#"), so a value holding such a pair needs the other delimiter
// or a text field.
enum class QuoteStyle { apostrophes, double_quotes, text_field };

// The style for a value, trailing blanks already removed.
QuoteStyle quote_style(std::string_view value);

struct CifBlockWriter {
  TextUnit& unit;
  TextCoding coding = TextCoding::utf8;  // of every text from the input

  // "data_" followed by the block's label ("new7000001", or a unique name).
  void write_data_line(std::string_view label);
  // The tag, then the title's trimmed text in 80-character lines between two ";" lines. The
  // texts from the input are cut as read and then decoded in `reading`; what decoding changed is
  // returned for the warnings.
  DecodedText write_title_section(const TitleText& title, TextReading reading = TextReading::utf8);
  // The same for a title whose length without its trailing blanks is known (RefBlock's).
  DecodedText write_title_section(const TitleText& title, std::size_t length, TextReading reading);
  // `cut`: the formula line filled its 80 bytes as read, before the formula parser shortened it.
  DecodedText write_formula_sum(const LineText& formula_text,
                                TextReading reading = TextReading::utf8, bool cut = false);
  void write_cell_lines(const UnitCell& cell);
  // An empty volume (no real cell) is written as the CIF unknown value "?".
  void write_volume_line(std::optional<float> volume);
  // The space group, under the CIF's "_symmetry_space_group_name_H-M" tag (hence the name).
  DecodedText write_symmetry_line(const LineText& space_group,
                                  TextReading reading = TextReading::utf8);
  void write_atom_loop_header();

  // The symmetry written out, so that every reader builds the same crystal: the setting's full
  // name, its number, its Hall symbol, and a loop of its operations, one quoted "x,y,z" each.
  void write_setting_name_line(std::string_view setting_name);
  void write_int_tables_number_line(int number);
  void write_hall_symbol_line(std::string_view hall_symbol);
  // Each operation is a text such as "-x+y+1/3,-x+2/3,-z+1/6", without quotes.
  void write_operations_loop(std::span<const std::string_view> operations);
  // A ninth column of the atom loop, written after write_atom_loop_header; its values end the
  // rows that the atom-row writer makes (AtomRowWriter::set_ninth_value).
  void write_type_symbol_header();
  // "# " and the text, a comment line no reader takes for data. A text that is not UTF-8, or
  // not ASCII with the ASCII coding, has its bytes beyond ASCII written as \xNN; a text longer
  // than a CIF line allows is cut.
  void write_comment_line(std::string_view text);

  // The tag followed by the trimmed value between delimiters, never cut; an all-blank value
  // gives the tag and two apostrophes.
  DecodedText quoted_line(std::string_view tag, const LineText& value,
                          TextReading reading = TextReading::utf8, bool cut = false);
  // The same for a trimmed text of any length.
  void quoted_line(std::string_view tag, std::string_view text);
  // The same, put together whole and sent as one record when it is short.
  void short_quoted_line(std::string_view tag, std::string_view text);
};

}  // namespace refcif
