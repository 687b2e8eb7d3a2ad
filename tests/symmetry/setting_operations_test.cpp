#include "symmetry/setting_operations.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace refcif {
namespace {

// Every row of the table loads, with the identity first and each operation under each
// centring vector. A build with assertions (the sanitizer build) also compares the spelling of
// every operation with gemmi's own on the way.
TEST(SettingOperations, EveryRowOfTheTableLoads) {
  SettingOperations operations;
  for (int row = 0; row < setting_table_rows(); ++row) {
    const SpaceGroupSetting setting{static_cast<std::int16_t>(row)};
    ASSERT_EQ(load_setting_operations(setting, operations), OperationsLoad::loaded) << row;
    EXPECT_EQ(operations.count, operations.symmetry_count * operations.centring_count) << row;
    EXPECT_EQ(operation_text(operations.operations[0]).view(), "x,y,z") << row;
    for (int k = 0; k < operations.count; ++k) {
      EXPECT_EQ(operations.texts[k].view(), operation_text(operations.operations[k]).view()) << row;
    }
    for (int s = 0; s < operations.symmetry_count; ++s) {
      for (int c = 0; c < operations.centring_count; ++c) {
        const SymmetryOperation& plain = operations.operations[s];
        const SymmetryOperation& centred = operations.operations[c * operations.symmetry_count + s];
        EXPECT_EQ(std::memcmp(plain.rotation, centred.rotation, sizeof plain.rotation), 0) << row;
      }
    }
  }
  EXPECT_EQ(load_setting_operations({-1}, operations), OperationsLoad::failed);
  EXPECT_EQ(operations.count, 0);
  EXPECT_EQ(load_setting_operations({static_cast<std::int16_t>(setting_table_rows())}, operations),
            OperationsLoad::failed);
}

// gemmi's spelling: a sign only between terms and before a negative one, fractions in lowest
// terms; the hexagonal and rhombohedral rows give the longest.
TEST(SettingOperations, TextsOfOperations) {
  const struct {
    SymmetryOperation operation;
    std::string text;
  } cases[] = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}, "x,y,z"},
      {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, -1}}, {8, 16, 4}}, "-x+y+1/3,-x+2/3,-z+1/6"},
      {{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {12, 18, 3}}, "z+1/2,x+3/4,y+1/8"},
      {{{{1, -1, 0}, {0, -1, 0}, {0, 0, 1}}, {21, 20, 9}}, "x-y+7/8,-y+5/6,z+3/8"},
      {{{{0, -1, 0}, {0, 0, -1}, {-1, 0, 0}}, {2, 22, 10}}, "-y+1/12,-z+11/12,-x+5/12"},
  };
  for (const auto& c : cases) EXPECT_EQ(operation_text(c.operation).view(), c.text);
}

TEST(SettingOperations, KeptOperationsAreBuiltOnce) {
  KeptOperations kept;
  const SettingOperations* first = kept.find({0});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(kept.find({0}), first);
  EXPECT_EQ(kept.find({-1}), nullptr);
}

}  // namespace
}  // namespace refcif
