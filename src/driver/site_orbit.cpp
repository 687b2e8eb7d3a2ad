#include "driver/site_orbit.hpp"

#include <cmath>
#include <numbers>

namespace refcif {
namespace {

FractionalPosition image(const SymmetryOperation& op, const FractionalPosition& p) {
  FractionalPosition q;
  for (int i = 0; i < 3; ++i) {
    q.x[i] = op.rotation[i][0] * p.x[0] + op.rotation[i][1] * p.x[1] + op.rotation[i][2] * p.x[2] +
             static_cast<double>(op.translation[i]) / TRANSLATION_DENOMINATOR;
  }
  return q;
}

// Whether two positions are one site: their difference, moved by whole cell edges to the nearest
// lattice point, is shorter than SAME_SITE_DISTANCE. The quick test along each axis first turns
// most pairs away.
bool same_site(const CellMetric& m, const FractionalPosition& p, const FractionalPosition& q) {
  double d[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = q.x[i] - p.x[i];
    d[i] -= std::nearbyint(d[i]);
    if (!(std::fabs(d[i]) <= m.reach[i])) return false;
  }
  double squared = 0.0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) squared += d[i] * m.tensor[i][j] * d[j];
  }
  return squared < SAME_SITE_DISTANCE * SAME_SITE_DISTANCE;
}

// The orbit counted image by image, for a position so near several special positions that the
// images within reach of it do not make a group.
int count_distinct_images(const SettingOperations& ops, const CellMetric& m,
                          const FractionalPosition& p) {
  FractionalPosition distinct[MAX_OPERATIONS];
  int count = 0;
  for (int k = 0; k < ops.count; ++k) {
    const FractionalPosition q = image(ops.operations[k], p);
    bool seen = false;
    for (int i = 0; i < count && !seen; ++i) seen = same_site(m, distinct[i], q);
    if (!seen) distinct[count++] = q;
  }
  return count;
}

}  // namespace

CellMetric cell_metric(const UnitCell& cell) {
  const double lengths[3] = {cell.a, cell.b, cell.c};
  const double angles[3] = {cell.alpha, cell.beta, cell.gamma};
  double cosines[3];
  for (int i = 0; i < 3; ++i) cosines[i] = std::cos(angles[i] * (std::numbers::pi / 180.0));
  CellMetric m;
  // G[i][j] = |e_i| |e_j| cos(angle between them); the angle between b and c is alpha.
  for (int i = 0; i < 3; ++i) m.tensor[i][i] = lengths[i] * lengths[i];
  m.tensor[1][2] = m.tensor[2][1] = lengths[1] * lengths[2] * cosines[0];
  m.tensor[0][2] = m.tensor[2][0] = lengths[0] * lengths[2] * cosines[1];
  m.tensor[0][1] = m.tensor[1][0] = lengths[0] * lengths[1] * cosines[2];

  const double(&g)[3][3] = m.tensor;
  const double cofactor[3] = {g[1][1] * g[2][2] - g[1][2] * g[2][1],
                              g[0][0] * g[2][2] - g[0][2] * g[2][0],
                              g[0][0] * g[1][1] - g[0][1] * g[1][0]};
  const double determinant = g[0][0] * cofactor[0] -
                             g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                             g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  bool usable = std::isfinite(determinant) && determinant > 0.0;
  for (double length : lengths) usable = usable && length > 0.0;
  if (!usable) {
    CellMetric cube{};
    for (int i = 0; i < 3; ++i) {
      cube.tensor[i][i] = FALLBACK_EDGE * FALLBACK_EDGE;
      cube.reach[i] = SAME_SITE_DISTANCE / FALLBACK_EDGE;
    }
    return cube;
  }
  // The reciprocal edge along axis i is the square root of the i-th diagonal entry of G's inverse.
  for (int i = 0; i < 3; ++i)
    m.reach[i] = SAME_SITE_DISTANCE * std::sqrt(cofactor[i] / determinant);
  return m;
}

int orbit_size(const SettingOperations& operations, const CellMetric& metric,
               const FractionalPosition& position) {
  if (operations.count == 0) return 0;
  // The orbit is the group's order over the number of operations that leave the position where
  // it is; that takes one pass instead of comparing every image with every other.
  int stabiliser = 0;
  for (int k = 0; k < operations.count; ++k) {
    if (same_site(metric, position, image(operations.operations[k], position))) ++stabiliser;
  }
  if (stabiliser > 0 && operations.count % stabiliser == 0) return operations.count / stabiliser;
  return count_distinct_images(operations, metric, position);
}

}  // namespace refcif
