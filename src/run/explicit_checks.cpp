#include "run/explicit_checks.hpp"

#include <string>

#include "common/program_version.hpp"
#include "records/record_line.hpp"
#include "symmetry/atom_site.hpp"

namespace refcif {
namespace {

// A warning about an atom line or the space-group line points at the line's first column.
constexpr std::uint64_t LINE_START = 1;

}  // namespace

void ExplicitChecks::start_run(bool on, char displacement, bool input_rereadable,
                               SymmetryKept* kept) {
  on_ = on;
  symmetry_.keep_in(kept);
  displacement_ = displacement;
  input_rereadable_ = input_rereadable;
}

void ExplicitChecks::begin_block(const RefBlock& block, std::span<const FormulaEntry> elements,
                                 std::string_view label, TextUnit& input) {
  if (!on_) return;
  label_ = label;
  symmetry_.begin(block.space_group, block.cell, elements, label,
                  {line_reached(input.reader).line, LINE_START});
  column_ = choose_displacement(input);
}

Displacement ExplicitChecks::choose_displacement(TextUnit& input) {
  const Displacement given = displacement_ == 'U'   ? Displacement::u
                             : displacement_ == 'B' ? Displacement::b
                                                    : Displacement::none;
  // The column's tag precedes the rows, and the median of all of them decides it, while the
  // lines are copied as they stream past and never kept: so the block's atom lines are read
  // twice, first counted by bands of value (which is all the median needs) and then copied. The
  // second pass reads them from the input buffer where they still lie, as the lines of most
  // blocks do, else from the file again; memory stays the same for a block of any size. A column
  // named for the run is held against the median too.
  const InputLocation first_line{line_reached(input.reader).line + 1, LINE_START};
  if (!input_rereadable_) {
    if (given != Displacement::none) return given;
    warnings_.warn(first_line,
                   "no displacement column: the input cannot be read twice to choose it; give "
                   "--displacement=U or --displacement=B",
                   label_);
    return Displacement::none;
  }
  const RecordReader::Mark start = input.reader.mark();
  const DisplacementTally tally = tally_atom_lines(input.reader);
  if (!input.reader.rewind(start)) report_read_failure(input);
  if (given != Displacement::none) {
    const std::string_view text = given_displacement_warning(tally, given);
    if (!text.empty()) warnings_.warn(first_line, text, label_);
    return given;
  }
  if (tally.lines == 0) return Displacement::none;  // no atom loop
  const Displacement decided = tally.decide();
  if (decided != Displacement::none) return decided;
  warnings_.warn(first_line, no_displacement_column_warning(tally), label_);
  return Displacement::none;
}

void ExplicitChecks::write_loop_columns(CifBlockWriter& writer) {
  if (!on_) return;
  writer.write_type_symbol_header();
  if (const DisplacementKind* kind = displacement_kind(column_)) {
    writer.write_displacement_columns(*kind);
  }
}

RowEnd ExplicitChecks::row_end(std::string_view start, bool whole, std::uint64_t line) {
  AtomSite site;
  const AtomSiteRead read = read_atom_site(start, site);
  const DisplacementKind* const kind = displacement_kind(column_);
  if (whole || kind == nullptr)
    return {row_tail(site, read, eighth_field(start, whole), line), nullptr, {}};
  // The eighth field of a line longer than the copy's first chunk may lie past it: the row writer
  // then takes the column's value from the field as it passes.
  const ElementSymbol element = symmetry_.check_site(site, read, {line, LINE_START});
  tail_ = make_row_tail(element.view(), Displacement::none, {});
  return {tail_.view(), displacement_value, kind->adp_type};
}

std::string_view ExplicitChecks::ninth_value(const char* text, const ShortLineFields& fields,
                                             std::uint64_t line) {
  AtomSite site;
  const AtomSiteRead read =
      read_atom_site(text, fields.kept, fields.field_start, fields.field_end, site);
  return row_tail(site, read, short_line_eighth_field(text, fields), line);
}

std::string_view ExplicitChecks::row_tail(const AtomSite& site, AtomSiteRead read,
                                          std::string_view eighth, std::uint64_t line) {
  const ElementSymbol element = symmetry_.check_site(site, read, {line, LINE_START});
  tail_ = make_row_tail(element.view(), column_, eighth);
  return tail_.view();
}

SymmetryLines ExplicitChecks::finish_block(CifBlockWriter& writer, SitesFormula sites_formula) {
  if (!on_) return {};
  // The setting is chosen by all the block's sites, so its lines follow the atom loop.
  const SymmetryLines lines = symmetry_.finish(sites_formula);
  if (lines.present) {
    writer.write_setting_name_line(lines.setting_name);
    writer.write_int_tables_number_line(lines.number);
    writer.write_hall_symbol_line(lines.hall_symbol);
    writer.write_operations_loop(lines.operations);
  }
  // Then what no reader needs to build the crystal, so that one which stops at an item it does
  // not take has the crystal already; the loop of types, the one new loop, last.
  if (lines.formula_units > 0) {
    writer.write_formula_units_line(lines.formula_units);
    if (lines.density) writer.write_density_line(*lines.density);
  }
  writer.write_audit_creation_line(program_version());
  std::string_view symbols[ElementTable::SIZE];
  std::size_t count = 0;
  for (const ElementSymbol& element : lines.site_elements) symbols[count++] = element.view();
  writer.write_atom_type_loop({symbols, count});
  column_ = Displacement::none;
  return lines;
}

}  // namespace refcif
