// How many distinct positions an atom's x, y, z give in the cell under a setting's operations:
// images that lie closer than SAME_SITE_DISTANCE, modulo lattice translations, are one.
#pragma once

#include "common/unit_cell.hpp"
#include "symmetry/setting_operations.hpp"

namespace refcif {

// In the cell's length unit (Angstrom in practice).
inline constexpr double SAME_SITE_DISTANCE = 0.05;

// A cell with no real volume (or a length that is not positive) is measured as a cube of edge
// FALLBACK_EDGE: its sites still get an orbit, and its positions were already written as typed.
inline constexpr double FALLBACK_EDGE = 10.0;

struct CellMetric {
  double tensor[3][3];  // G, the dot products of the cell edges
  // The largest fractional difference along each axis that may still lie within
  // SAME_SITE_DISTANCE: SAME_SITE_DISTANCE times the reciprocal edge.
  double reach[3];
};

CellMetric cell_metric(const UnitCell& cell);

struct FractionalPosition {
  double x[3];
};

// 1 to operations.count; 0 for a setting without operations.
int orbit_size(const SettingOperations& operations, const CellMetric& metric,
               const FractionalPosition& position);

}  // namespace refcif
