// The fields of the cell lines as the CIF writer writes them, for what reads those fields back:
// the warning about a number too wide for its field, and the table of blocks.
#pragma once

#include <string_view>

namespace refcif {

struct CellField {
  std::string_view tag;
  int width;
  int decimals;
};

// (A, F9.4) for the lengths, (A, F7.3) for the angles, (A, F12.2) for the volume.
inline constexpr CellField CELL_FIELDS[6] = {
    {"_cell_length_a", 9, 4},    {"_cell_length_b", 9, 4},   {"_cell_length_c", 9, 4},
    {"_cell_angle_alpha", 7, 3}, {"_cell_angle_beta", 7, 3}, {"_cell_angle_gamma", 7, 3},
};
inline constexpr CellField VOLUME_FIELD = {"_cell_volume", 12, 2};
inline constexpr int CELL_FIELD_MAX_WIDTH = 12;

}  // namespace refcif
