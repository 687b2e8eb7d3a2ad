#include "symmetry/site_orbit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "symmetry/setting_operations.hpp"
#include "symmetry/space_group_setting.hpp"

namespace refcif {
namespace {

int orbit_under(std::string_view symbol, const UnitCell& cell, FractionalPosition position) {
  const SettingCandidates candidates = find_setting_candidates(symbol);
  EXPECT_EQ(candidates.count, 1) << symbol;
  SettingOperations operations;
  EXPECT_EQ(load_setting_operations(candidates.settings[0], operations), OperationsLoad::loaded);
  return orbit_size(operations, cell_metric(cell), position);
}

constexpr UnitCell cubic(float a) { return {a, a, a, 90, 90, 90}; }
constexpr UnitCell hexagonal(float a, float c) { return {a, a, c, 90, 90, 120}; }

// Expected sizes are the multiplicities of the Wyckoff positions in the International Tables,
// vol. A; the cells are those of the minerals in examples/minerals.ref.
TEST(SiteOrbit, PositionsToOrbitSizes) {
  const struct {
    std::string symbol;
    UnitCell cell;
    FractionalPosition position;
    int size;
  } cases[] = {
      // Face-centred: the centring counts.
      {"F m -3 m", cubic(5.6402f), {{0, 0, 0}}, 4},
      {"F m -3 m", cubic(5.6402f), {{0.5, 0.5, 0.5}}, 4},
      {"F m -3 m", cubic(5.6402f), {{0.25, 0.25, 0.25}}, 8},
      {"F m -3 m", cubic(5.6402f), {{0.3, 0, 0}}, 24},
      {"F m -3 m", cubic(5.6402f), {{0.11, 0.23, 0.37}}, 192},
      {"F d -3 m:1", cubic(8.0831f), {{0, 0, 0}}, 8},
      {"F d -3 m:1", cubic(8.0831f), {{0.625, 0.625, 0.625}}, 16},
      {"F d -3 m:1", cubic(8.0831f), {{0.3874, 0.3874, 0.3874}}, 32},
      {"F d -3 m:2", cubic(8.0831f), {{0, 0, 0}}, 16},
      {"F d -3 m:2", cubic(8.0831f), {{0.125, 0.125, 0.125}}, 8},
      {"P m -3 m", cubic(3.905f), {{0, 0.5, 0.5}}, 3},
      {"I a -3 d", cubic(11.459f), {{0.125, 0, 0.25}}, 24},
      // Hexagonal axes; 1/3 and 2/3 typed to five decimals are still on the axes.
      {"P 63 m c", hexagonal(3.2498f, 5.2066f), {{0.33333, 0.66667, 0}}, 2},
      {"P 63 m c", hexagonal(3.2498f, 5.2066f), {{0.11, 0.37, 0.23}}, 12},
      {"P 32 2 1", hexagonal(4.9134f, 5.4052f), {{0.4697, 0, 0.66667}}, 3},
      {"R -3 c:H", hexagonal(4.7589f, 12.991f), {{0, 0, 0.35216}}, 12},
      {"R -3 c:H", hexagonal(4.7589f, 12.991f), {{0.30624, 0, 0.25}}, 18},
      {"R -3 c:H", hexagonal(4.7589f, 12.991f), {{0.11, 0.23, 0.37}}, 36},
      // Rhombohedral axes: no centring.
      {"R -3 m:R", {5.0f, 5.0f, 5.0f, 60, 60, 60}, {{0, 0, 0}}, 1},
      {"R -3 m:R", {5.0f, 5.0f, 5.0f, 60, 60, 60}, {{0.2, 0.2, 0.2}}, 2},
      {"R -3 m:R", {5.0f, 5.0f, 5.0f, 60, 60, 60}, {{0.11, 0.23, 0.37}}, 12},
      // Monoclinic and triclinic, centred and primitive.
      {"C 1 2/c 1", {4.6837f, 3.4226f, 5.1288f, 90, 99.54f, 90}, {{0.25, 0.25, 0}}, 4},
      {"C 1 2/c 1", {4.6837f, 3.4226f, 5.1288f, 90, 99.54f, 90}, {{0, 0.4184, 0.25}}, 4},
      {"C 1 2/c 1", {4.6837f, 3.4226f, 5.1288f, 90, 99.54f, 90}, {{0.11, 0.23, 0.37}}, 8},
      {"P 1 21/c 1", {5.1454f, 5.2075f, 5.3107f, 90, 99.23f, 90}, {{0.2754, 0.0395, 0.2083}}, 4},
      {"P 1 21/c 1", {5.1454f, 5.2075f, 5.3107f, 90, 99.23f, 90}, {{0.5, 0, 0.5}}, 2},
      {"P 1 1 21/m", {6.0f, 7.0f, 8.0f, 90, 90, 103}, {{0.3, 0.2, 0.25}}, 2},
      {"C -1", {8.142f, 12.785f, 7.159f, 94.19f, 116.61f, 87.68f}, {{0, 0, 0}}, 2},
      {"C -1", {8.142f, 12.785f, 7.159f, 94.19f, 116.61f, 87.68f}, {{0.2683, 0.9892, 0.1466}}, 4},
      {"P 1", {5, 6, 7, 80, 85, 95}, {{0.11, 0.23, 0.37}}, 1},
      // Near a special position but not on it: images that merge only in part, where the
      // group's order over the stabiliser's is no orbit size, and the images are counted.
      {"P m -3 m", cubic(5), {{0.49414, 0.50659, 0.49959}}, 4},
      // 0.005 of a 3 A edge is within reach of the mirror x -> -x; the 12 A edge is not
      // measured for it.
      {"P m m m", {3, 12, 5, 90, 90, 90}, {{0.005, 0.2, 0.3}}, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orbit_under(c.symbol, c.cell, c.position), c.size)
        << c.symbol << " at " << c.position.x[0] << " " << c.position.x[1] << " "
        << c.position.x[2];
  }
}

// Images closer than 0.05 are one site, measured in the cell's own lengths and across the cell's
// faces; a cell that cannot be measured is taken as a cube of 10.
TEST(SiteOrbit, ImagesCloserThanTheLimitAreOneSite) {
  const struct {
    std::string symbol;
    UnitCell cell;
    FractionalPosition position;
    int size;
  } cases[] = {
      // x, 0, 0 in P m -3 m with a = 4: the images lie 8x (-x, 0, 0) and 5.66x (0, x, 0) away.
      {"P m -3 m", cubic(4.0f), {{0.005, 0, 0}}, 1},  // 0.04 and 0.028 apart
      {"P m -3 m", cubic(4.0f), {{0.01, 0, 0}}, 6},   // 0.08 and 0.057 apart
      {"P m -3 m", cubic(4.0f), {{0.995, 0, 0}}, 1},  // the same, across the face
      {"P m -3 m", cubic(4.0f), {{0.995, 1.0, -1.0}}, 1},
      // P -1 puts the image of x, 0, 0 at -x: 2x a apart.
      {"P -1", {10, 10, 10, 90, 90, 90}, {{0.002, 0, 0}}, 1},  // 0.04 apart
      {"P -1", {30, 10, 10, 90, 90, 90}, {{0.002, 0, 0}}, 2},  // 0.12 apart
      // A sharp angle shortens the distance between images the fractions keep far apart.
      {"P -1", {10, 10, 10, 90, 90, 179.9f}, {{0.0025, 0.0025, 0}}, 1},
      {"P -1", {10, 10, 10, 90, 90, 90}, {{0.0025, 0.0025, 0}}, 2},
      {"F m -3 m", {0, 0, 0, 0, 0, 0}, {{0, 0, 0}}, 4},
      {"F m -3 m", {5, 5, 5, 170, 170, 170}, {{0.11, 0.23, 0.37}}, 192},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orbit_under(c.symbol, c.cell, c.position), c.size)
        << c.symbol << " at " << c.position.x[0] << " " << c.position.x[1] << " " << c.position.x[2]
        << " in a cell of " << c.cell.a << " " << c.cell.gamma;
  }
}

// The orbit counted the plain way, every image against those kept before it, for comparison.
int distinct_images(const SettingOperations& ops, const CellMetric& metric,
                    const FractionalPosition& p) {
  std::vector<FractionalPosition> kept;
  for (int k = 0; k < ops.count; ++k) {
    const SymmetryOperation& op = ops.operations[k];
    FractionalPosition q;
    for (int i = 0; i < 3; ++i) {
      q.x[i] = op.translation[i] / 24.0;
      for (int j = 0; j < 3; ++j) q.x[i] += op.rotation[i][j] * p.x[j];
    }
    bool seen = false;
    for (const FractionalPosition& r : kept) {
      double d[3];
      for (int i = 0; i < 3; ++i) d[i] = q.x[i] - r.x[i] - std::round(q.x[i] - r.x[i]);
      double squared = 0;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) squared += d[i] * metric.tensor[i][j] * d[j];
      }
      seen = seen || squared < SAME_SITE_DISTANCE * SAME_SITE_DISTANCE;
    }
    if (!seen) kept.push_back(q);
  }
  return static_cast<int>(kept.size());
}

// Every setting of the table, on special and general positions: the orbit from the operations
// that keep the position in place is the count of its distinct images.
TEST(SiteOrbit, EverySettingAgreesWithTheImagesCounted) {
  const FractionalPosition positions[] = {
      {{0, 0, 0}},
      {{0.5, 0.5, 0.5}},
      {{0.25, 0.25, 0.25}},
      {{0.125, 0.125, 0.125}},
      {{0.33333, 0.66667, 0.25}},
      {{0.3, 0, 0}},
      {{0, 0.5, 0.25}},
      {{0.2, 0.2, 0.2}},
      {{0.11, 0.23, 0.37}},
      {{0.75, 0.1, 0.6}},
  };
  SettingOperations operations;
  for (int row = 0; row < setting_table_rows(); ++row) {
    const SpaceGroupSetting setting{static_cast<std::int16_t>(row)};
    ASSERT_EQ(load_setting_operations(setting, operations), OperationsLoad::loaded) << row;
    const SettingAxes axes = setting_axes(setting);
    const UnitCell cell = axes == SettingAxes::hexagonal      ? hexagonal(7.5f, 11.0f)
                          : axes == SettingAxes::rhombohedral ? UnitCell{6, 6, 6, 70, 70, 70}
                                                              : cubic(9.0f);
    const CellMetric metric = cell_metric(cell);
    for (const FractionalPosition& p : positions) {
      EXPECT_EQ(orbit_size(operations, metric, p), distinct_images(operations, metric, p))
          << setting_name(setting).view() << " at " << p.x[0] << " " << p.x[1] << " " << p.x[2];
    }
  }
}

TEST(SiteOrbit, NoOperationsGiveNoOrbit) {
  const SettingOperations none{};
  EXPECT_EQ(orbit_size(none, cell_metric(cubic(5)), {{0, 0, 0}}), 0);
}

}  // namespace
}  // namespace refcif
