// Reading one block of a multiple-REF file: title, formula line, six cell numbers, space-group
// line and atom lines up to a blank line or the end of the file.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/line_text.hpp"
#include "common/text_decoder.hpp"
#include "common/unit_cell.hpp"
#include "records/formatted_input.hpp"
#include "records/number_list_reader.hpp"
#include "records/text_unit.hpp"

namespace refcif {

inline constexpr std::string_view DEFAULT_TITLE = "unknown";

struct RefBlock {
  TitleText title;
  std::size_t title_length = 0;  // of the title without its trailing blanks, measured as read
  LineText formula_text;
  UnitCell cell;  // kept from the block before when a cell line omits values
  LineText space_group;
  // How each of the three texts is read, chosen on its kept part.
  TextReading title_reading = TextReading::utf8;
  TextReading formula_reading = TextReading::utf8;
  TextReading space_group_reading = TextReading::utf8;
  bool formula_cut = false;  // the formula line filled its 80 bytes, and may have gone on
  // The title is the default, read from a blank line after the blank line passed over.
  bool title_after_two_blank_lines = false;
};

// The six cell numbers as the list read left them, a to gamma: where each one's item begins and
// how it was filled.
struct CellNumbers {
  ListTarget targets[6];
};
inline constexpr std::string_view CELL_PARAMETER_NAMES[6] = {"a",     "b",    "c",
                                                             "alpha", "beta", "gamma"};

// A thin layer over the input unit; it knows block boundaries only through its outcomes.
struct RefBlockReader {
  TextUnit& unit;

  // Skips a byte-order mark at the start of the file and one blank line (blanks and tabs) before
  // the title; a blank title becomes DEFAULT_TITLE. Sets title_length.
  LineOutcome read_title(RefBlock& block);
  // These three return the end of the file, a refused read and a refused cell number, with the
  // reader where it stopped, for the caller to report.
  ReadStatus read_formula_line(RefBlock& block);
  ListOutcome read_cell(RefBlock& block, CellNumbers& numbers);
  ReadStatus read_space_group_line(RefBlock& block);
  // `blank` (blanks and tabs only, however long) ends the block; the blank line is consumed.
  // The line is kept to its first 80 characters.
  LineOutcome read_atom_line(LineText& atom_line);
  // After a refused cell number: the rest of its line and of the block, up to and with the next
  // blank line (`blank`), or to the end of the input. `scratch` receives the lines passed over.
  LineOutcome skip_rest_of_block(LineText& scratch);
};

}  // namespace refcif
