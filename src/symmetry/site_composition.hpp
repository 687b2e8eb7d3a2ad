// The content of a block's cell by element, summed over its atom lines as they stream past (each
// site's count in the cell times its occupancy), set beside the block's formula: the formula
// units in the cell (Z) and the density where the two agree, and the two compositions for a
// warning where they are far apart.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/text_builder.hpp"
#include "formula/element_table.hpp"
#include "formula/formula_parser.hpp"

namespace refcif {

// A whole Z that brings every element within 1 % of Z times its formula count gives Z and the
// density: refined occupancies and rounded formula counts differ by less.
inline constexpr double FORMULA_UNITS_TOLERANCE = 0.01;
// Where no whole Z brings every element within 25 % the sites and the formula tell of different
// crystals. Smaller differences are, in real structures, mostly an analysed formula beside
// refined occupancies, or hydrogen that was not located.
inline constexpr double COMPOSITION_TOLERANCE = 0.25;

// Which count of each site goes into the cell: the multiplicity its line gives, or the orbit of
// its position under the block's first candidate setting (the one written when no candidate fits
// the sites, or when the symbol names its setting), where that is known.
enum class CellCount : std::uint8_t { given, first_candidate };

class SiteComposition {
 public:
  void clear();
  // One site: its element's ElementTable position, and its count in the cell both ways
  // (multiplicity or orbit, times occupancy).
  void add(int element, double given, double first_candidate);
  // A site whose element, multiplicity or occupancy is not known: the cell's content is not.
  void leave_unknown() { known_ = false; }

  bool known() const { return known_ && sites_ > 0; }
  int element_count() const { return count_; }
  // The table positions of the sites' elements, in the order the lines first give them.
  int element(int k) const { return order_[k]; }
  double content(int k, CellCount which) const {
    return which == CellCount::given ? given_[order_[k]] : first_candidate_[order_[k]];
  }

 private:
  double given_[ElementTable::SIZE + 1];
  double first_candidate_[ElementTable::SIZE + 1];
  std::uint8_t order_[ElementTable::SIZE];
  int count_ = 0;
  int sites_ = 0;
  bool known_ = true;
};

// One element of the sites or the formula: its content of the cell and its formula count.
struct CompositionRow {
  int element;  // ElementTable position
  double sites;
  double formula;
};

// The sites' elements in their order, then the formula's others in the formula's order. Only
// the first `count` rows are set: a block's composition is made once a block, and the table's
// every row would be written for nothing.
struct Composition {
  int count = 0;
  int site_rows = 0;  // the first rows, the sites' elements
  CompositionRow rows[ElementTable::SIZE];
};

Composition compose(const SiteComposition& sites, CellCount which,
                    std::span<const FormulaEntry> formula);

// The whole Z from 1 on that brings each element's content within `tolerance` of Z times its
// formula count; 0 for none. H and D of the formula that no site has are left out, as structures
// often leave hydrogen unlocated; an element of the sites that the formula lacks leaves none.
int formula_units(const Composition& composition, double tolerance);

// The formula's mass in g/mol, by standard atomic weights.
double formula_mass(std::span<const FormulaEntry> formula);
// The cell volume as the block's volume line writes it (F12.2), for a density that a reader of
// the CIF works out again to the same digits; none where the line shows no number.
std::optional<double> volume_as_written(std::optional<float> volume);
// Z formula units of `mass` in a cell of `volume` cubic Angstroms, in g/cm^3:
// Z M / (N_A V 10^-24); none for a volume that is not above 0.
std::optional<double> crystal_density(int formula_units, double mass, std::optional<double> volume);

// "Na4 Cl4": each element of the sites with its content, a count of 1 left out, up to three
// decimals. Room for the thirty elements a formula may have.
using CompositionText = TextBuilder<480>;
CompositionText sites_formula(const Composition& composition);
// The formula's counts in the rows' order: "Na Cl".
CompositionText formula_counts(const Composition& composition);

}  // namespace refcif
