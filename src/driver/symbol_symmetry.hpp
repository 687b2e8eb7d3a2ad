// The settings a block's space-group text may mean, each with its operations. What a run has
// looked up is kept: the operations of every setting met, and the settings of recent symbol
// texts, so that a symbol seen before costs neither gemmi's lookup nor its operations again.
#pragma once

#include <cstdint>

#include "common/line_text.hpp"
#include "driver/setting_operations.hpp"
#include "driver/site_orbit.hpp"
#include "driver/space_group_setting.hpp"

namespace refcif {

// The candidates of the last RECENT_SYMBOLS different texts, at most, by a hash of the text.
inline constexpr int RECENT_SYMBOLS = 128;

struct RecentSymbol {
  LineText symbol;
  bool used = false;
  SettingCandidates candidates;
};

struct SymbolSymmetry {
  // The block's symbol: its candidates (count 0: no table knows it) and their operations.
  LineText symbol;
  bool filled = false;
  SettingCandidates candidates;
  const SettingOperations* operations[MAX_SETTING_CANDIDATES] = {};

  KeptOperations kept;
  RecentSymbol recent[RECENT_SYMBOLS];
};

enum class SymbolLookup : std::uint8_t { same_symbol, recent_symbol, looked_up };

// Sets the block's candidates and operations for the space-group line. A candidate whose
// operations cannot be built is left out.
SymbolLookup look_up_symbol(SymbolSymmetry& symmetry, const LineText& space_group);

// The orbit size of one position under each candidate, in candidate order.
struct SiteOrbits {
  int sizes[MAX_SETTING_CANDIDATES] = {};
};

SiteOrbits site_orbits(const SymbolSymmetry& symmetry, const CellMetric& metric,
                       const FractionalPosition& position);

}  // namespace refcif
