// The settings a block's space-group text may mean, each with its operations, kept from one
// block to the next: a run of blocks with the same text looks it up and builds them once.
#pragma once

#include <cstdint>

#include "common/line_text.hpp"
#include "driver/setting_operations.hpp"
#include "driver/site_orbit.hpp"
#include "driver/space_group_setting.hpp"

namespace refcif {

struct SymbolSymmetry {
  LineText symbol;  // the space-group line these settings were found for
  bool filled = false;
  SettingCandidates candidates;                          // count 0: no table knows the symbol
  SettingOperations operations[MAX_SETTING_CANDIDATES];  // one for each candidate, in order
};

enum class SymbolLookup : std::uint8_t { kept, looked_up };

// Finds the candidates for the space-group line and loads their operations, unless `symmetry`
// holds that line already. A candidate whose operations cannot be built is left out.
SymbolLookup look_up_symbol(SymbolSymmetry& symmetry, const LineText& space_group);

// The orbit size of one position under each candidate, in candidate order.
struct SiteOrbits {
  int sizes[MAX_SETTING_CANDIDATES] = {};
};

SiteOrbits site_orbits(const SymbolSymmetry& symmetry, const CellMetric& metric,
                       const FractionalPosition& position);

}  // namespace refcif
