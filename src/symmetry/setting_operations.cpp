#include "symmetry/setting_operations.hpp"

#include <cassert>
#include <cstdint>
#include <gemmi/symmetry.hpp>
#include <numeric>
#include <string>

namespace refcif {
namespace {

static_assert(gemmi::Op::DEN == TRANSLATION_DENOMINATOR);

// The orbit's images take a translation as its twenty-fourths times this.
constexpr double IMAGE_TRANSLATION_UNIT = 1.0 / TRANSLATION_DENOMINATOR;

bool same_first_row(const SymmetryOperation& op, const SymmetryOperation& other) {
  return op.rotation[0][0] == other.rotation[0][0] && op.rotation[0][1] == other.rotation[0][1] &&
         op.rotation[0][2] == other.rotation[0][2] && op.translation[0] == other.translation[0];
}

bool group_by_first_row(SettingOperations& ops) {
  FirstRowGroups& groups = ops.groups;
  groups.count = 0;
  int placed = 0;
  bool taken[MAX_OPERATIONS] = {};
  for (int k = 0; k < ops.count; ++k) {
    if (taken[k]) continue;
    if (groups.count == MAX_FIRST_ROW_GROUPS) return false;
    const SymmetryOperation& op = ops.operations[k];
    const int g = groups.count++;
    for (int j = 0; j < 3; ++j) groups.rotation[j][g] = op.rotation[0][j];
    groups.translation[g] = static_cast<double>(op.translation[0]) / TRANSLATION_DENOMINATOR;
    groups.image_translation[g] = op.translation[0] * IMAGE_TRANSLATION_UNIT;
    groups.first[g] = static_cast<std::uint8_t>(placed);
    for (int other = k; other < ops.count; ++other) {
      if (taken[other] || !same_first_row(op, ops.operations[other])) continue;
      taken[other] = true;
      for (int i = 1; i < 3; ++i) {
        OperationRow& row = ops.later_rows[i - 1][placed];
        for (int j = 0; j < 3; ++j) row.rotation[j] = ops.operations[other].rotation[i][j];
        row.translation = ops.operations[other].translation[i] * IMAGE_TRANSLATION_UNIT;
      }
      groups.members[placed++] = static_cast<std::uint8_t>(other);
    }
  }
  for (int g = groups.count; g < MAX_FIRST_ROW_GROUPS; ++g) {
    for (int j = 0; j < 3; ++j) groups.rotation[j][g] = 0.0;
    groups.translation[g] = std::numeric_limits<double>::quiet_NaN();
    groups.image_translation[g] = std::numeric_limits<double>::quiet_NaN();
  }
  for (int g = groups.count; g <= MAX_FIRST_ROW_GROUPS; ++g) {
    groups.first[g] = static_cast<std::uint8_t>(placed);
  }
  return true;
}

bool load(SpaceGroupSetting setting, SettingOperations& result) {
  const gemmi::GroupOps group = gemmi::spacegroup_tables::main[setting.row].operations();
  if (group.order() > MAX_OPERATIONS || group.sym_ops.empty() || group.cen_ops.empty() ||
      group.cen_ops[0] != gemmi::Op::Tran{0, 0, 0} || group.sym_ops[0] != gemmi::Op::identity())
    return false;
  int count = 0;
  for (const gemmi::Op op : group) {  // each centring vector in turn, then each operation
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
    result.texts[count] = operation_text(target);
    // The spelling is gemmi's; a build with assertions compares every operation it loads.
    assert(result.texts[count].view() == op.triplet());
    ++count;
  }
  result.count = count;
  result.symmetry_count = static_cast<int>(group.sym_ops.size());
  result.centring_count = static_cast<int>(group.cen_ops.size());
  return group_by_first_row(result);
}

}  // namespace

OperationsLoad load_setting_operations(SpaceGroupSetting setting, SettingOperations& operations) {
  operations.setting = setting;
  operations.count = 0;
  if (setting.row < 0 || setting.row >= setting_table_rows()) return OperationsLoad::failed;
  try {
    if (load(setting, operations)) return OperationsLoad::loaded;
  } catch (...) {  // gemmi reports a Hall symbol it cannot read, or no memory, by exceptions
  }
  operations.count = 0;
  return OperationsLoad::failed;
}

// A term for each axis with its sign (none before the first), then the translation with the
// whole cells added, as a fraction in lowest terms.
TextBuilder<48> shifted_operation_text(const SymmetryOperation& op,
                                       const std::int32_t (&cells)[3]) {
  TextBuilder<48> text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text.append(',');
    const std::size_t row_start = text.size();
    for (int j = 0; j < 3; ++j) {
      const int entry = op.rotation[i][j];
      if (entry == 0) continue;
      if (entry < 0) {
        text.append('-');
      } else if (text.size() > row_start) {
        text.append('+');
      }
      text.append("xyz"[j]);
    }
    std::int64_t numerator = op.translation[i] + std::int64_t{TRANSLATION_DENOMINATOR} * cells[i];
    if (numerator == 0) continue;
    text.append(numerator < 0 ? '-' : '+');
    numerator = numerator < 0 ? -numerator : numerator;
    const std::int64_t common = std::gcd(numerator, std::int64_t{TRANSLATION_DENOMINATOR});
    text.append(numerator / common);
    if (common != TRANSLATION_DENOMINATOR) text.append_all('/', TRANSLATION_DENOMINATOR / common);
  }
  return text;
}

OperationText operation_text(const SymmetryOperation& op) {
  OperationText text;
  text.append(shifted_operation_text(op, {0, 0, 0}).view());
  return text;
}

const SettingOperations* KeptOperations::find(SpaceGroupSetting setting) {
  if (setting.row < 0 || setting.row >= setting_table_rows()) return nullptr;
  try {
    if (rows_.empty()) {
      rows_.resize(static_cast<std::size_t>(setting_table_rows()));
      failed_.resize(rows_.size());
    }
    const auto row = static_cast<std::size_t>(setting.row);
    if (!rows_[row] && !failed_[row]) {
      auto operations = std::make_unique<SettingOperations>();
      if (load_setting_operations(setting, *operations) == OperationsLoad::loaded) {
        rows_[row] = std::move(operations);
      } else {
        failed_[row] = true;
      }
    }
    return rows_[row].get();
  } catch (const std::bad_alloc&) {  // no memory for the table: this block goes without
    return nullptr;
  }
}

}  // namespace refcif
