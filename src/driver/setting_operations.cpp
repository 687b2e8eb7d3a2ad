#include "driver/setting_operations.hpp"

#include <algorithm>
#include <gemmi/symmetry.hpp>
#include <string>

namespace refcif {
namespace {

// load copies gemmi's translations unscaled, so both sides must count in the same fraction of a
// cell edge.
static_assert(gemmi::Op::DEN == TRANSLATION_DENOMINATOR);

bool load(SpaceGroupSetting setting, SettingOperations& result) {
  const gemmi::GroupOps group = gemmi::spacegroup_tables::main[setting.row].operations();
  if (group.order() > MAX_OPERATIONS) return false;
  int count = 0;
  for (const gemmi::Op op : group) {  // gemmi's order: each centring, then each operation
    SymmetryOperation& target = result.operations[count];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int entry = op.rot[i][j];
        if (entry % gemmi::Op::DEN != 0 || entry / gemmi::Op::DEN < -1 ||
            entry / gemmi::Op::DEN > 1)
          return false;
        target.rotation[i][j] = static_cast<std::int8_t>(entry / gemmi::Op::DEN);
      }
      if (op.tran[i] < 0 || op.tran[i] >= gemmi::Op::DEN) return false;
      target.translation[i] = static_cast<std::int8_t>(op.tran[i]);
    }
    const std::string text = op.triplet();
    if (text.size() > OperationText::CAPACITY) return false;
    OperationText& stored = result.texts[count];
    std::copy(text.begin(), text.end(), stored.text);
    stored.length = static_cast<std::uint8_t>(text.size());
    ++count;
  }
  result.count = count;
  return true;
}

}  // namespace

OperationsLoad load_setting_operations(SpaceGroupSetting setting, SettingOperations& operations) {
  operations.setting = setting;
  operations.count = 0;
  if (setting.row < 0 || setting.row >= static_cast<int>(std::size(gemmi::spacegroup_tables::main)))
    return OperationsLoad::failed;
  try {
    if (load(setting, operations)) return OperationsLoad::loaded;
  } catch (...) {  // gemmi reports a Hall symbol it cannot read, or no memory, by exceptions
  }
  operations.count = 0;
  return OperationsLoad::failed;
}

}  // namespace refcif
