// With --explicit, a tenth column of the atom loop in a tag the CIF core dictionary defines:
// _atom_site_U_iso_or_equiv or _atom_site_B_iso_or_equiv, holding each line's eighth field, and
// an eleventh that names the kind on every row (Uiso or Biso). Which of the two: given for the
// run, or decided for each block by the median of its positive values, counted in a first pass
// over the block's atom lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cif/atom_loop.hpp"
#include "common/text_builder.hpp"
#include "records/record_reader.hpp"
#include "rows/atom_row.hpp"

namespace refcif {

enum class Displacement : std::uint8_t { none, u, b };

// The column's tag and kind (cif/atom_loop.hpp); none for none.
const DisplacementKind* displacement_kind(Displacement kind);
// The column's tag; empty for none.
std::string_view displacement_tag(Displacement kind);

// The longest value written; a longer number is written as "?".
inline constexpr std::size_t DISPLACEMENT_VALUE_MAX = 32;

// Whether `field` is a CIF number: [+-] digits [. digits] [e [+-] digits] [(digits)], the digits
// before or after the point optional but not both.
bool is_cif_number(std::string_view field);
// The column's value for an eighth field: the field as written when it is a number (its standard
// uncertainty included), else "?".
std::string_view displacement_value(std::string_view field);
// The eighth field of an atom line, or of its start when `whole` is false: empty when the line
// has fewer fields, or when its start may end inside the eighth.
std::string_view eighth_field(std::string_view line, bool whole);

// The bounds of the bands, in square Angstroms. Below 0.1 the values are U: read as B they would
// be U below 0.0013, less than the zero-point motion of nearly every atom.
inline constexpr double DISPLACEMENT_U_BELOW = 0.1;
// Above 0.2 they are B: read as U they would be an rms displacement above 0.45 A, which no atom of
// an ordered crystal has at room temperature.
inline constexpr double DISPLACEMENT_B_ABOVE = 0.2;

// The positive values of a block, by band: below 0.1 (U), 0.1 to 0.2, above 0.2 (B), a value on
// a bound in the middle band. The median needs no list of them: the two middle values are either
// in one band, which decides it, or the largest of one band and the smallest of the next, which
// the tally keeps.
struct DisplacementTally {
  std::uint64_t lines = 0;  // atom lines seen
  std::uint64_t count[3] = {};
  double least[3] = {};
  double most[3] = {};

  void add(std::string_view eighth);
  std::uint64_t values() const { return count[0] + count[1] + count[2]; }
  // The median of the positive values as far as the bands tell it: exact when the two middle
  // values lie in two bands, else a value of the band it lies in; 0 for none.
  double median() const;
  // U below 0.1, B above 0.2, none between or without a positive value.
  Displacement decide() const;
};

// "no displacement column: the median of the positive displacements is between 0.1 and 0.2,
// neither U nor B; give --displacement=U or --displacement=B", for a block that decides none.
std::string_view no_displacement_column_warning(const DisplacementTally& tally);
// Where the run names the column (`given`) and the block's median lies in the other kind's range:
// "the median of the positive displacements is above 0.2, as B values are; the column is U, as
// --displacement=U asks". Empty otherwise.
std::string_view given_displacement_warning(const DisplacementTally& tally, Displacement given);

// Counts the eighth fields of the atom lines that follow, up to the blank line or end of input
// that ends the block, as the copy will take them; the reader is left past them (see rewind).
DisplacementTally tally_atom_lines(RecordReader& reader);

// The values that end an explicit row after its eighth: the element (or "?"), then with a column
// one blank and its value, another and its kind ("Na 0.01 Uiso").
using RowTail = TextBuilder<8 + 1 + DISPLACEMENT_VALUE_MAX + 1 + ADP_TYPE_MAX>;
static_assert(RowTail::CAPACITY <= AtomRowWriter::NINTH_VALUE_MAX);
// An eighth field cut where the row writer's hold of it ends is too long for a value.
static_assert(AtomRowWriter::EIGHTH_HOLD > DISPLACEMENT_VALUE_MAX);
RowTail make_row_tail(std::string_view element, Displacement column, std::string_view eighth);

}  // namespace refcif
