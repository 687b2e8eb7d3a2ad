// All that --explicit adds to a block, as one object that the block's steps call at fixed points:
// after the space-group line (the settings the symbol may mean, the displacement column), at the
// atom loop's header (its columns after the eighth), for each row (the ninth value, once the site
// is checked) and after the atom loop (the chosen setting's lines). Without --explicit each call
// does nothing and the rows have no check.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cif/cif_block_writer.hpp"
#include "formula/formula_parser.hpp"
#include "records/input_location.hpp"
#include "records/text_unit.hpp"
#include "rows/atom_line_copy.hpp"
#include "rows/displacement_column.hpp"
#include "run/ref_block_reader.hpp"
#include "symmetry/block_symmetry.hpp"

namespace refcif {

class ExplicitChecks final : public RowCheck {
 public:
  // Every warning goes to `warnings`.
  explicit ExplicitChecks(WarningSink& warnings) : warnings_(warnings), symmetry_(warnings) {}

  // For a run: `on` with --explicit; `displacement` the run's column ('U', 'B', or '\0' for each
  // block to decide by its values, which needs an input that can be read twice); `kept` the
  // lookups kept from run to run, or nullptr for the run's own.
  void start_run(bool on, char displacement, bool input_rereadable, SymmetryKept* kept);
  // After the space-group line of `block`, which `input` has just read: `elements` are those of
  // its parsed formula, `label` its name, valid until finish_block.
  void begin_block(const RefBlock& block, std::span<const FormulaEntry> elements,
                   std::string_view label, TextUnit& input);
  // The atom loop's columns after the eighth: the element, and the block's displacement column.
  void write_loop_columns(CifBlockWriter& writer);
  // The check of the block's rows; none without --explicit.
  RowCheck* row_check() { return on_ ? this : nullptr; }
  // After the atom loop: the chosen setting's lines, Z and the density, the audit line and the
  // loop of the sites' elements, written; the setting's lines returned for the table of blocks
  // (none without --explicit), with the sites' formula where `sites_formula` wants it.
  SymmetryLines finish_block(CifBlockWriter& writer, SitesFormula sites_formula);

  // Each row's ninth value: the element of its label, once its site is checked against the
  // symmetry, then with a displacement column its eighth field as a number.
  RowEnd row_end(std::string_view start, bool whole, std::uint64_t line) override;
  std::string_view ninth_value(const char* text, const ShortLineFields& fields,
                               std::uint64_t line) override;

 private:
  // The displacement column of the block whose atom lines `input` reads next: the run's, or the
  // one the block's values decide, read in a first pass over them.
  Displacement choose_displacement(TextUnit& input);
  std::string_view row_tail(const AtomSite& site, AtomSiteRead read, std::string_view eighth,
                            std::uint64_t line);

  WarningSink& warnings_;
  bool on_ = false;
  char displacement_ = '\0';
  bool input_rereadable_ = false;
  // Keeps the symbols and operations met (about 14 KB).
  BlockSymmetry symmetry_;
  // The block being converted.
  Displacement column_ = Displacement::none;
  std::string_view label_;
  RowTail tail_;  // the last ninth value
};

}  // namespace refcif
