#include "symmetry/symbol_symmetry.hpp"

#include <cstddef>
#include <cstdint>

namespace refcif {
namespace {

static_assert(RECENT_SYMBOLS % RECENT_WAYS == 0);

// The first slot of the text's set.
std::size_t set_of(const LineText& symbol) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : symbol.view()) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // By the high bits: FNV's low bits depend on the characters' low bits alone, and a blank has
  // none set, so texts that differ in blanks would share a set.
  constexpr std::uint64_t SETS = RECENT_SYMBOLS / RECENT_WAYS;
  return static_cast<std::size_t>((hash * SETS) >> 32) * RECENT_WAYS;
}

// The slot that holds the text, else the one it is to take: an unused one, or the one used least
// recently (the counter only ever wrapping after 2^32 blocks, when the order is merely off).
RecentSymbol& recent_slot(SymbolSymmetry& symmetry, const LineText& symbol, bool& seen) {
  RecentSymbol* const set = symmetry.recent + set_of(symbol);
  RecentSymbol* replaced = set;
  for (int way = 0; way < RECENT_WAYS; ++way) {
    RecentSymbol& slot = set[way];
    if (slot.used && slot.symbol == symbol) {
      seen = true;
      return slot;
    }
    if (replaced->used && (!slot.used || slot.last_use < replaced->last_use)) replaced = &slot;
  }
  seen = false;
  return *replaced;
}

}  // namespace

SymbolLookup look_up_symbol(SymbolSymmetry& symmetry, const LineText& space_group) {
  if (symmetry.filled && symmetry.symbol == space_group) return SymbolLookup::same_symbol;
  symmetry.symbol = space_group;
  symmetry.filled = true;

  bool seen = false;
  RecentSymbol& recent = recent_slot(symmetry, space_group, seen);
  recent.last_use = ++symmetry.lookups;
  if (!seen) {
    recent.symbol = space_group;
    recent.used = true;
    recent.read = read_space_group_line(space_group.trimmed());
  }
  symmetry.read = recent.read;
  const SettingCandidates& found = recent.read.candidates;
  symmetry.candidates = {};
  for (int i = 0; i < found.count; ++i) {
    const SettingOperations* operations = symmetry.kept.find(found.settings[i]);
    if (operations == nullptr) continue;
    symmetry.operations[symmetry.candidates.count] = operations;
    symmetry.candidates.settings[symmetry.candidates.count++] = found.settings[i];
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
