#include "symmetry/site_orbit.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "common/fast_paths.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REFCIF_ORBIT_SSE2 1
#endif

namespace refcif {
namespace {

constexpr double TRANSLATION_UNIT = 1.0 / TRANSLATION_DENOMINATOR;
// Adding and taking away 1.5 * 2^52 rounds a double of magnitude below 2^51 to the nearest whole
// number in two additions. Positions are moved near the origin first, so no difference met here
// is larger than a few cells.
constexpr double ROUNDING_SHIFT = 6755399441055744.0;

double nearest_whole(double value) { return (value + ROUNDING_SHIFT) - ROUNDING_SHIFT; }

// The coordinate moved by whole cell edges to within half an edge of the origin; a coordinate
// far out (which no file means as a fraction) is brought in by the remainder.
double into_cell(double x) {
  if (std::fabs(x) < 1e6) return x - nearest_whole(x);
  return std::fmod(x, 1.0);
}

double image_coordinate(const SymmetryOperation& op, int i, const FractionalPosition& p) {
  return op.rotation[i][0] * p.x[0] + op.rotation[i][1] * p.x[1] + op.rotation[i][2] * p.x[2] +
         op.translation[i] * TRANSLATION_UNIT;
}

// The same sum as image_coordinate, from a row kept as doubles.
double row_coordinate(const OperationRow& row, const FractionalPosition& p) {
  return row.rotation[0] * p.x[0] + row.rotation[1] * p.x[1] + row.rotation[2] * p.x[2] +
         row.translation;
}

double squared_length(const CellMetric& m, const double (&d)[3]) {
  double squared = 0.0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) squared += d[i] * m.tensor[i][j] * d[j];
  }
  return squared;
}

// The difference q - p moved by whole cell edges to the nearest lattice point, when it lies
// within reach along axis i.
bool within_reach(const CellMetric& m, int i, double difference, double& reduced) {
  reduced = difference - nearest_whole(difference);
  return std::fabs(reduced) <= m.reach[i];
}

// Whether two positions are one site: closer than SAME_SITE_DISTANCE modulo the lattice.
bool same_site(const CellMetric& m, const FractionalPosition& p, const FractionalPosition& q) {
  double d[3];
  for (int i = 0; i < 3; ++i) {
    if (!within_reach(m, i, q.x[i] - p.x[i], d[i])) return false;
  }
  return squared_length(m, d) < SAME_SITE_DISTANCE * SAME_SITE_DISTANCE;
}

#ifdef REFCIF_ORBIT_SSE2
// near_groups two groups at a time in vector registers: the same sums, so the same doubles; 2 %
// fewer instructions in a run with -x (bench/README.md, "What each fast path buys").
std::uint64_t near_groups_sse2(const FirstRowGroups& groups, const CellMetric& m,
                               const FractionalPosition& p, int padded) {
  std::uint64_t near = 0;
  const __m128d x0 = _mm_set1_pd(p.x[0]);
  const __m128d x1 = _mm_set1_pd(p.x[1]);
  const __m128d x2 = _mm_set1_pd(p.x[2]);
  const __m128d shift = _mm_set1_pd(ROUNDING_SHIFT);
  const __m128d reach = _mm_set1_pd(m.reach[0]);
  const __m128d sign = _mm_set1_pd(-0.0);
  for (int g = 0; g < padded; g += 2) {
    __m128d d = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(&groups.rotation[0][g]), x0),
                           _mm_mul_pd(_mm_loadu_pd(&groups.rotation[1][g]), x1));
    d = _mm_add_pd(d, _mm_mul_pd(_mm_loadu_pd(&groups.rotation[2][g]), x2));
    d = _mm_sub_pd(_mm_add_pd(d, _mm_loadu_pd(&groups.translation[g])), x0);
    d = _mm_sub_pd(d, _mm_sub_pd(_mm_add_pd(d, shift), shift));
    const int bits = _mm_movemask_pd(_mm_cmple_pd(_mm_andnot_pd(sign, d), reach));
    near |= static_cast<std::uint64_t>(bits) << g;
  }
  return near;
}
#endif

// Bit g set when the first coordinate of group g's image lies within reach of the position's:
// the same sums as row_coordinate's, in the same order, so the same doubles. Where the compiler
// targets SSE2 (every x86-64 build), two groups at a time (near_groups_sse2) unless the plain
// paths are chosen; else one at a time, the fallback. The groups' tables are zero past the last
// group (setting_operations), so either loop may run on to the count rounded up to four; the
// bits past the count are cleared at the end.
std::uint64_t near_groups(const FirstRowGroups& groups, const CellMetric& m,
                          const FractionalPosition& p) {
  static_assert(MAX_FIRST_ROW_GROUPS <= 64, "one bit per group");
  const int padded = (groups.count + 3) / 4 * 4;
  std::uint64_t near = 0;
#ifdef REFCIF_ORBIT_SSE2
  if (fast_paths()) {
    near = near_groups_sse2(groups, m, p, padded);
  } else
#endif
  {
    for (int g = 0; g < padded; ++g) {
      double d = groups.rotation[0][g] * p.x[0] + groups.rotation[1][g] * p.x[1] +
                 groups.rotation[2][g] * p.x[2] + groups.translation[g] - p.x[0];
      d -= nearest_whole(d);
      if (std::fabs(d) <= m.reach[0]) near |= std::uint64_t{1} << g;
    }
  }
  return near & (groups.count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << groups.count) - 1);
}

// The operations (centring included) that leave the position where it is. A first pass works out
// the first coordinate once for each group of operations that share it; most groups are turned
// away by it, and only the members of the others are looked at whole.
int stabiliser_order(const SettingOperations& ops, const CellMetric& m,
                     const FractionalPosition& p) {
  const FirstRowGroups& groups = ops.groups;
  int order = 0;
  for (std::uint64_t near = near_groups(groups, m, p); near != 0; near &= near - 1) {
    const int g = std::countr_zero(near);
    // The members share the first coordinate of their images, worked out here once as each
    // member's own would be (image_coordinate), to the same double.
    const double first = groups.rotation[0][g] * p.x[0] + groups.rotation[1][g] * p.x[1] +
                         groups.rotation[2][g] * p.x[2] + groups.image_translation[g];
    double d[3];
    if (!within_reach(m, 0, first - p.x[0], d[0])) continue;
    for (int member = groups.first[g]; member < groups.first[g + 1]; ++member) {
      if (!within_reach(m, 1, row_coordinate(ops.later_rows[0][member], p) - p.x[1], d[1]))
        continue;
      if (!within_reach(m, 2, row_coordinate(ops.later_rows[1][member], p) - p.x[2], d[2]))
        continue;
      // An image on the position itself to the last bit, as most images of a special position
      // are, is counted without the metric, which would give 0 for it (fast paths only): 2 %
      // fewer instructions in a run of the real structures with -B -x (bench/README.md, "What
      // each fast path buys").
      if ((fast_paths() && d[0] == 0 && d[1] == 0 && d[2] == 0) ||
          squared_length(m, d) < SAME_SITE_DISTANCE * SAME_SITE_DISTANCE) {
        ++order;
      }
    }
  }
  return order;
}

// The orbit counted image by image, for a position so near several special positions that the
// operations that keep it in place do not make a group.
int count_distinct_images(const SettingOperations& ops, const CellMetric& m,
                          const FractionalPosition& p) {
  FractionalPosition distinct[MAX_OPERATIONS];
  int count = 0;
  for (int k = 0; k < ops.count; ++k) {
    const SymmetryOperation& op = ops.operations[k];
    const FractionalPosition q{
        {image_coordinate(op, 0, p), image_coordinate(op, 1, p), image_coordinate(op, 2, p)}};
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
  FractionalPosition in_cell;
  for (int i = 0; i < 3; ++i) in_cell.x[i] = into_cell(position.x[i]);
  // The orbit is the group's order over the order of the position's stabiliser: one pass over
  // the operations instead of comparing every image with every other.
  const int stabiliser = stabiliser_order(operations, metric, in_cell);
  if (stabiliser > 0 && operations.count % stabiliser == 0) return operations.count / stabiliser;
  return count_distinct_images(operations, metric, in_cell);
}

}  // namespace refcif
