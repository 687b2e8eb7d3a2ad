#include "driver/symbol_symmetry.hpp"

namespace refcif {

SymbolLookup look_up_symbol(SymbolSymmetry& symmetry, const LineText& space_group) {
  if (symmetry.filled && symmetry.symbol == space_group) return SymbolLookup::kept;
  symmetry.symbol = space_group;
  symmetry.filled = true;
  const SettingCandidates found = find_setting_candidates(space_group.trimmed());
  symmetry.candidates = {};
  for (int i = 0; i < found.count; ++i) {
    SettingOperations& operations = symmetry.operations[symmetry.candidates.count];
    if (load_setting_operations(found.settings[i], operations) == OperationsLoad::loaded) {
      symmetry.candidates.settings[symmetry.candidates.count++] = found.settings[i];
    }
  }
  return SymbolLookup::looked_up;
}

SiteOrbits site_orbits(const SymbolSymmetry& symmetry, const CellMetric& metric,
                       const FractionalPosition& position) {
  SiteOrbits orbits;
  for (int i = 0; i < symmetry.candidates.count; ++i) {
    orbits.sizes[i] = orbit_size(symmetry.operations[i], metric, position);
  }
  return orbits;
}

}  // namespace refcif
