#include "symmetry/setting_choice.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace refcif {
namespace {

bool equal_lengths(float x, float y) {
  return std::fabs(static_cast<double>(x) - y) <=
         LENGTH_TOLERANCE *
             std::max(std::fabs(static_cast<double>(x)), std::fabs(static_cast<double>(y)));
}
bool equal_angles(float x, double y) { return std::fabs(x - y) <= ANGLE_TOLERANCE; }

}  // namespace

SiteOrbits tally_site(SiteTally& tally, const SymbolSymmetry& symmetry, const CellMetric& metric,
                      int multiplicity, const FractionalPosition& position) {
  ++tally.checked;
  SiteOrbits orbits;
  const int count = symmetry.candidates.count;
  for (int i = 0; i < count; ++i) {
    if (count > 1 && tally.mismatches[i] > 0) {
      ++tally.mismatches[i];
      continue;
    }
    orbits.sizes[i] = orbit_size(*symmetry.operations[i], metric, position);
    if (orbits.sizes[i] != multiplicity) ++tally.mismatches[i];
  }
  return orbits;
}

bool fits_cell(SettingAxes axes, const UnitCell& cell) {
  switch (axes) {
    case SettingAxes::free: return true;
    case SettingAxes::hexagonal:
      return equal_lengths(cell.a, cell.b) && equal_angles(cell.gamma, 120.0);
    case SettingAxes::rhombohedral:
      return equal_lengths(cell.a, cell.b) && equal_lengths(cell.b, cell.c) &&
             equal_angles(cell.alpha, cell.beta) && equal_angles(cell.beta, cell.gamma);
    case SettingAxes::unique_a:
      return equal_angles(cell.beta, 90.0) && equal_angles(cell.gamma, 90.0);
    case SettingAxes::unique_b:
      return equal_angles(cell.alpha, 90.0) && equal_angles(cell.gamma, 90.0);
    case SettingAxes::unique_c:
      return equal_angles(cell.alpha, 90.0) && equal_angles(cell.beta, 90.0);
  }
  return true;
}

SettingChoice choose_setting(const SettingCandidates& candidates, const SiteTally& tally,
                             const UnitCell& cell) {
  assert(candidates.count >= 1 && candidates.count <= MAX_SETTING_CANDIDATES);
  bool sites[MAX_SETTING_CANDIDATES] = {};
  bool cells[MAX_SETTING_CANDIDATES] = {};
  int site_fits = 0;
  int both_fits = 0;
  for (int i = 0; i < candidates.count; ++i) {
    sites[i] = tally.mismatches[i] == 0;
    cells[i] = fits_cell(setting_axes(candidates.settings[i]), cell);
    site_fits += sites[i];
    both_fits += sites[i] && cells[i];
  }
  const auto first = [&](auto&& wanted) {
    for (int i = 0; i < candidates.count; ++i) {
      if (wanted(i)) return i;
    }
    return 0;
  };
  SettingChoice choice;
  if (candidates.count == 1) {
    choice.kind = SettingChoiceKind::named;
  } else if (site_fits == 0) {
    choice.kind = SettingChoiceKind::no_fit;
  } else if (both_fits == 1) {
    choice.candidate = first([&](int i) { return sites[i] && cells[i]; });
    choice.kind = site_fits == 1 ? SettingChoiceKind::sites_and_cell : SettingChoiceKind::cell;
  } else if (site_fits == 1) {
    choice.candidate = first([&](int i) { return sites[i]; });
    choice.kind = SettingChoiceKind::sites;
  } else {
    // Several fit the sites and the cell fits none of them or more than one.
    choice.candidate = both_fits > 0 ? first([&](int i) { return sites[i] && cells[i]; })
                                     : first([&](int i) { return sites[i]; });
    choice.kind = SettingChoiceKind::undecided;
  }
  choice.fits_sites = sites[choice.candidate];
  choice.fits_cell = cells[choice.candidate];
  return choice;
}

}  // namespace refcif
