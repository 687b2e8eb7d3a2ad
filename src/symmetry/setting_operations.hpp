// The symmetry operations of one setting, centring included, in the order gemmi lists them (each
// centring vector in turn, then each operation), as small integer matrices; and their "x,y,z"
// texts for the CIF loop, spelt as gemmi spells them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/text_builder.hpp"
#include "symmetry/space_group_setting.hpp"

namespace refcif {

// F m -3 m and the other face-centred cubic groups: 48 operations and 4 centring vectors.
inline constexpr int MAX_OPERATIONS = 192;
// Translations are whole multiples of 1/24 in every setting of the table.
inline constexpr int TRANSLATION_DENOMINATOR = 24;

struct SymmetryOperation {
  std::int8_t rotation[3][3];  // -1, 0 or 1 on the setting's own axes
  std::int8_t translation[3];  // in 1/24 of a cell edge, 0 to 23
};

// No setting of the table has more than 24 operations that differ in the first coordinate of
// their images (F d -3 with origin choice 1 has 24); a multiple of 4, for the orbit's loop.
inline constexpr int MAX_FIRST_ROW_GROUPS = 48;

// Operations whose images share the first coordinate (the same first row and translation), as
// parallel arrays of doubles for the orbit's first, vectorised pass. Groups from `count` up to
// the next multiple of 4 are padding, with a translation that is not a number, so that no
// position is ever near under them.
struct FirstRowGroups {
  int count = 0;
  double rotation[3][MAX_FIRST_ROW_GROUPS];
  double translation[MAX_FIRST_ROW_GROUPS];  // in cell edges
  // The members of group g are members[first[g]] up to members[first[g + 1]].
  std::uint8_t first[MAX_FIRST_ROW_GROUPS + 1];
  std::uint8_t members[MAX_OPERATIONS];
  // The translation again, as the image's coordinate is worked out from an operation: its
  // twenty-fourths times 1/24, which is not always the same double as the quotient above.
  double image_translation[MAX_FIRST_ROW_GROUPS];
};

// One row of an operation as doubles, for the image's coordinate along that axis: the rotation
// entries and the translation in cell edges (its twenty-fourths times 1/24).
struct OperationRow {
  double rotation[3];
  double translation;
};

// "x,y,z", "-x+y+1/3,-x+2/3,-z+1/6": 22 characters at the longest.
using OperationText = TextBuilder<24>;

struct SettingOperations {
  SpaceGroupSetting setting;
  int count = 0;  // symmetry_count times centring_count
  int symmetry_count = 0;
  int centring_count = 0;
  // operations[c * symmetry_count + s]: operation s shifted by centring vector c. The first
  // centring vector is 0, so the first symmetry_count entries are the operations themselves,
  // the identity first.
  SymmetryOperation operations[MAX_OPERATIONS];
  // Every operation once, grouped by the first coordinate of its image: a position's image
  // under a whole group is far away or near by that coordinate alone (a cubic group of 192
  // operations has 12 groups).
  FirstRowGroups groups;
  // later_rows[i][member]: row i + 1 of operations[groups.members[member]], in the order of the
  // groups' members, for the members of a group whose shared first coordinate is near.
  OperationRow later_rows[2][MAX_OPERATIONS];
  // texts[k]: operations[k] spelt once, for the loop that every block of the setting writes.
  OperationText texts[MAX_OPERATIONS];
};

enum class OperationsLoad { loaded, failed };

// Fills `operations` for the setting. `failed` leaves count 0: gemmi could not build them, which
// no row of its table does today.
OperationsLoad load_setting_operations(SpaceGroupSetting setting, SettingOperations& operations);

// "x+1/2,y,z", "-x+1,y,z-1": the operation with a lattice translation of whole cells added.
TextBuilder<48> shifted_operation_text(const SymmetryOperation& operation,
                                       const std::int32_t (&cells)[3]);
// The same with no cells added, as the operations' loop of a CIF writes it.
OperationText operation_text(const SymmetryOperation& operation);

// The operations of every setting a run meets, each built the first time it is asked for and
// kept to the end of the run: at most one for each row of the table (22 KB each).
class KeptOperations {
 public:
  // Null when the setting's operations cannot be built.
  const SettingOperations* find(SpaceGroupSetting setting);

 private:
  std::vector<std::unique_ptr<SettingOperations>> rows_;
  std::vector<bool> failed_;
};

}  // namespace refcif
