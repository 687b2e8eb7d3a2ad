// The six unit-cell parameters of one structure.
#pragma once

namespace refcif {

// Edge lengths in the input's length unit, angles in degrees, all single precision.
struct UnitCell {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float alpha = 0.0f;
  float beta = 0.0f;
  float gamma = 0.0f;
};

}  // namespace refcif
