// The table of every block that --table writes: tab-separated UTF-8 with a header row, one row
// per block as it is converted, so that a user can find in a spreadsheet which blocks were
// refused, warned about or left without a volume.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cif/cell_items.hpp"
#include "common/text_decoder.hpp"
#include "common/unit_cell.hpp"
#include "formula/formula_parser.hpp"
#include "records/text_unit.hpp"

namespace refcif {

inline constexpr int TABLE_UNIT = 28;
// A title is shown to this many characters.
inline constexpr std::size_t TABLE_TITLE_CHARACTERS = 200;

enum class BlockOutcome : std::uint8_t { converted, refused, no_real_volume, with_warnings };

// A text of the input and the reading it was written in.
struct InputText {
  std::string_view bytes;
  TextReading reading = TextReading::utf8;
};

// What the row of one block shows; the texts as the block's CIF has them.
struct BlockRow {
  std::int64_t position = 0;  // in the file, from 1
  std::uint64_t title_line = 0;
  std::string_view label;  // after "data_"
  InputText title;
  InputText formula;
  std::span<const FormulaEntry> formula_entries;
  FormulaStatus formula_status = FORMULA_EMPTY;
  const UnitCell* cell = nullptr;  // none for a refused block
  std::optional<float> volume;
  InputText space_group;
  std::string_view setting;  // with --explicit, else empty
  int setting_number = 0;    // 0 for none
  // With --explicit: Z (0 for none), and the sites' content of the cell ("Na4 Cl4", empty when
  // it is not known).
  int formula_units = 0;
  std::string_view sites_formula;
  std::uint64_t atom_lines = 0;
  std::uint64_t warnings = 0;
  BlockOutcome outcome = BlockOutcome::converted;
  std::string_view reason;  // why a refused block was: "typo.ref:12:5: '4.l23' is not a number"
  std::string_view input;   // the input's name as given
  std::string_view file;    // with -s, the block's file (FOLDER/000001-TITLE.cif); empty for none
};

// The header names the columns in single words (title_line, space_group ...); with -s
// (`with_files`) a last column names each block's file.
class BlockTable {
 public:
  // `name`: the table's file as given, for the note of a run that ends at its refused write.
  explicit BlockTable(TextUnit& unit, bool with_files = false, std::string_view name = {})
      : unit_(unit), with_files_(with_files), name_(name) {}
  void write_header();
  const UnitName& unit() const { return unit_; }
  std::string_view name() const { return name_; }
  // One record, with one write of its own, as every record of a file.
  void write_row(const BlockRow& row);

 private:
  void field(std::string_view text);
  // A tab or line end inside a field would end it, or the row: each becomes a blank.
  void last_field(std::string_view text);
  void text_field(const InputText& text, std::size_t max_characters);
  // A number as its cell line in the CIF shows it, without the blanks before it.
  void number_field(float value, const CellItem& item);

  TextUnit& unit_;
  bool with_files_;
  std::string_view name_;
  std::string row_;  // reused from row to row
};

}  // namespace refcif
