#include "driver/symbol_symmetry.hpp"

#include <cstddef>
#include <cstdint>

namespace refcif {
namespace {

std::size_t slot_of(const LineText& symbol) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : symbol.view()) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash % RECENT_SYMBOLS;
}

}  // namespace

SymbolLookup look_up_symbol(SymbolSymmetry& symmetry, const LineText& space_group) {
  if (symmetry.filled && symmetry.symbol == space_group) return SymbolLookup::same_symbol;
  symmetry.symbol = space_group;
  symmetry.filled = true;

  RecentSymbol& recent = symmetry.recent[slot_of(space_group)];
  const bool seen = recent.used && recent.symbol == space_group;
  if (!seen) {
    recent.symbol = space_group;
    recent.used = true;
    recent.candidates = find_setting_candidates(space_group.trimmed());
  }
  symmetry.candidates = {};
  for (int i = 0; i < recent.candidates.count; ++i) {
    const SettingOperations* operations = symmetry.kept.find(recent.candidates.settings[i]);
    if (operations == nullptr) continue;
    symmetry.operations[symmetry.candidates.count] = operations;
    symmetry.candidates.settings[symmetry.candidates.count++] = recent.candidates.settings[i];
  }
  return seen ? SymbolLookup::recent_symbol : SymbolLookup::looked_up;
}

SiteOrbits site_orbits(const SymbolSymmetry& symmetry, const CellMetric& metric,
                       const FractionalPosition& position) {
  SiteOrbits orbits;
  for (int i = 0; i < symmetry.candidates.count; ++i) {
    orbits.sizes[i] = orbit_size(*symmetry.operations[i], metric, position);
  }
  return orbits;
}

}  // namespace refcif
