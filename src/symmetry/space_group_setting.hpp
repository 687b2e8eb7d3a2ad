// The settings of a space group that a typed symbol may mean, and the names the CIF gives a
// setting. The settings are rows of gemmi's space-group table, which only this file's source
// and the operations' source see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text_builder.hpp"

namespace refcif {

// Eighteen for a monoclinic group number that the table lists on three unique axes in three cell
// choices each, twice for the two glides (9, C c, and 15, C 2/c); a symbol names at most three:
// the unique axes a, b and c of a short monoclinic symbol, two origin choices, or hexagonal and
// rhombohedral axes; one for a symbol that names its setting.
inline constexpr int MAX_SETTING_CANDIDATES = 18;

// One row of the table: a space group in one setting.
struct SpaceGroupSetting {
  std::int16_t row = -1;
  friend bool operator==(SpaceGroupSetting, SpaceGroupSetting) = default;
};

// What a setting asks of its cell: `free` when it asks nothing that tells settings apart.
enum class SettingAxes : std::uint8_t {
  free,
  hexagonal,     // a = b, gamma = 120
  rhombohedral,  // a = b = c, alpha = beta = gamma
  unique_a,      // the angle that is not 90 is alpha
  unique_b,
  unique_c,
};

struct SettingCandidates {
  int count = 0;  // 0: no table knows the symbol
  // The group's default first (the setting gemmi's own lookup gives: origin choice 1, hexagonal
  // axes, unique axis b), then the others in table order.
  SpaceGroupSetting settings[MAX_SETTING_CANDIDATES] = {};
};

// The settings a space-group text may mean. Blanks (space, tab, '_') and case are free as gemmi
// reads them ("P21/c", "p 21/c", "P 1 21/c 1", "F d -3 m :2"). Recognised besides the table's own
// symbols: full symbols ("P 21/b 21/n 21/m", "F 4/m -3 2/m"), Hall symbols ("-P 2ybc"), the old
// cubic symbols without the bar ("P m 3 m", "I a 3 d"), and "H" for an R lattice on hexagonal
// axes. Numbers are not symbols, nor is a text longer than a line.
SettingCandidates find_setting_candidates(std::string_view symbol);

// The settings of the group with the International Tables number `number`, in the order the
// table lists them, the group's default first; none for a number outside 1 to 230. Only the
// settings of the International Tables count: the table's rows of other centrings ("C -1") and
// shifted origins ("P 21212(a)"), which a symbol may name but a bare number never means, are left
// out.
SettingCandidates settings_of_number(int number);

// gemmi's extended Hermann-Mauguin name: "F d -3 m:2", "P 1 1 21/m", "R -3 m:R".
using SettingName = TextBuilder<16>;

SettingName setting_name(SpaceGroupSetting setting);
// The number in the International Tables, 1 to 230.
int setting_number(SpaceGroupSetting setting);
// The Hall symbol, e.g. "-F 4vw 2vw 3"; the text lives as long as the program.
std::string_view setting_hall(SpaceGroupSetting setting);
SettingAxes setting_axes(SpaceGroupSetting setting);

// The number of rows of the table (559 in gemmi 0.5): every group in every setting it lists.
int setting_table_rows();

}  // namespace refcif
