// The settings a block's space-group text may mean, each with its operations. What a run has
// looked up is kept: the operations of every setting met, and the settings of recent symbol
// texts, so that a symbol seen before costs neither gemmi's lookup nor its operations again.
#pragma once

#include <cstdint>

#include "common/line_text.hpp"
#include "symmetry/setting_operations.hpp"
#include "symmetry/site_orbit.hpp"
#include "symmetry/space_group_line.hpp"
#include "symmetry/space_group_setting.hpp"

namespace refcif {

// The candidates of up to RECENT_SYMBOLS different texts, found by a hash of the text among the
// RECENT_WAYS slots of its set; a new text takes the place of the one of its set used least
// recently, so that a few texts a file alternates between never push each other out.
inline constexpr int RECENT_SYMBOLS = 128;
inline constexpr int RECENT_WAYS = 8;

struct RecentSymbol {
  LineText symbol;
  bool used = false;
  std::uint32_t last_use = 0;  // the lookup count when the text was last met
  SpaceGroupLine read;
};

struct SymbolSymmetry {
  // The block's symbol: what the line names, its candidates (count 0: no table knows it) and
  // their operations.
  LineText symbol;
  bool filled = false;
  SpaceGroupLine read;
  SettingCandidates candidates;
  const SettingOperations* operations[MAX_SETTING_CANDIDATES] = {};

  KeptOperations kept;
  RecentSymbol recent[RECENT_SYMBOLS];
  std::uint32_t lookups = 0;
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
