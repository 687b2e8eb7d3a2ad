// The symmetry operations of one setting, centring included, in the order gemmi lists them:
// as small integer matrices for the site check, and as the "x,y,z" texts the CIF loop shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/space_group_setting.hpp"

namespace refcif {

// F m -3 m and the other face-centred cubic groups of order 48.
inline constexpr int MAX_OPERATIONS = 192;
// Translations are whole multiples of 1/24 in every setting of the table.
inline constexpr int TRANSLATION_DENOMINATOR = 24;

struct SymmetryOperation {
  std::int8_t rotation[3][3];  // -1, 0 or 1 on the setting's own axes
  std::int8_t translation[3];  // in 1/24 of a cell edge, 0 to 23
};

// "x,y,z", "-x+y+1/3,-x+2/3,-z+1/6": 22 characters at the longest.
struct OperationText {
  static constexpr std::size_t CAPACITY = 24;
  char text[CAPACITY];
  std::uint8_t length;
  std::string_view view() const { return {text, length}; }
};

struct SettingOperations {
  SpaceGroupSetting setting;
  int count = 0;
  SymmetryOperation operations[MAX_OPERATIONS];
  OperationText texts[MAX_OPERATIONS];
};

enum class OperationsLoad { loaded, failed };

// Fills `operations` for the setting. `failed` leaves count 0: gemmi could not build them, which
// no row of its table does today.
OperationsLoad load_setting_operations(SpaceGroupSetting setting, SettingOperations& operations);

}  // namespace refcif
