// The setting a block is written in, chosen among the candidates of its symbol by the block's
// atom sites (each multiplicity against the orbit its position gives) and by its cell.
#pragma once

#include <cstdint>

#include "common/unit_cell.hpp"
#include "symmetry/space_group_setting.hpp"
#include "symmetry/symbol_symmetry.hpp"

namespace refcif {

// Gathered over the atom lines of one block, one line at a time.
struct SiteTally {
  int checked = 0;     // lines whose multiplicity and position were read
  int unreadable = 0;  // lines left unchecked
  // Lines that do not fit each candidate: from the first on, every later line counts too.
  int mismatches[MAX_SETTING_CANDIDATES] = {};
};

// Counts one atom line whose multiplicity and position were read, and gives its orbits. A
// candidate that has failed a line of the block already cannot fit its sites: when the symbol
// has more than one, that candidate's orbit is not worked out again and stands as 0.
SiteOrbits tally_site(SiteTally& tally, const SymbolSymmetry& symmetry, const CellMetric& metric,
                      int multiplicity, const FractionalPosition& position);

// Lengths count as equal within a relative LENGTH_TOLERANCE, angles within ANGLE_TOLERANCE
// degrees: cells are typed with a few decimals.
inline constexpr double LENGTH_TOLERANCE = 1e-4;
inline constexpr double ANGLE_TOLERANCE = 0.01;

// Hexagonal axes: a = b and gamma = 120. Rhombohedral axes: a = b = c and three equal angles.
// A monoclinic unique axis: the two other angles are 90. Any other cell fits `free`.
bool fits_cell(SettingAxes axes, const UnitCell& cell);

enum class SettingChoiceKind : std::uint8_t {
  named,           // the only candidate: the symbol names its setting
  sites_and_cell,  // the one candidate that fits the sites and the cell
  sites,           // the one candidate that fits the sites, though not the cell
  cell,            // several fit the sites; the one of them that fits the cell
  undecided,       // several fit the sites and the cell does not tell them apart: the first
  no_fit,          // none fits the sites: the group's default
};

struct SettingChoice {
  int candidate = 0;  // into SettingCandidates::settings
  SettingChoiceKind kind = SettingChoiceKind::named;
  bool fits_sites = true;  // every checked line of the block agrees with the chosen setting
  bool fits_cell = true;
};

// For a symbol with at least one candidate. A block whose lines were all left unchecked fits
// every candidate's sites, and the cell decides.
SettingChoice choose_setting(const SettingCandidates& candidates, const SiteTally& tally,
                             const UnitCell& cell);

}  // namespace refcif
