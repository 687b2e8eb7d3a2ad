#include "cell/cell_volume.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

namespace refcif {

static_assert(std::bit_cast<std::uint32_t>(DEG_TO_RAD) == 0x3C8EFA2Eu);

// Every product below that feeds a sum is exact in double (two single-precision factors), so a
// fused multiply-add, if a compiler forms one, rounds the same way as the separate steps. Clang
// is told not to contract all the same; g++ does not contract in ISO mode.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

float angle_cosine(float angle_degrees) {
  // Exact test, no tolerance: only 90 itself has cosine 0.
  if (static_cast<double>(angle_degrees) - 90.0 == 0.0) return 0.0f;
  const double radians = static_cast<double>(angle_degrees) * static_cast<double>(DEG_TO_RAD);
  return static_cast<float>(std::cos(radians));
}

std::optional<float> cell_volume(const UnitCell& cell) {
  const float cosines[3] = {angle_cosine(cell.alpha), angle_cosine(cell.beta),
                            angle_cosine(cell.gamma)};
  const float lengths[3] = {cell.a, cell.b, cell.c};

  float sum = -2.0f;            // S: -2 + (1 - c1^2) + (1 - c2^2) + (1 - c3^2)
  float product = 2.0f;         // P: 2 c1 c2 c3
  float length_product = 1.0f;  // Q: a b c
  for (int i = 0; i < 3; ++i) {
    const double cosine = cosines[i];
    const double square = cosine * cosine;
    const double one_minus_square = 1.0 - square;
    const double new_sum = static_cast<double>(sum) + one_minus_square;
    sum = static_cast<float>(new_sum);
    const double new_product = static_cast<double>(product) * cosine;
    product = static_cast<float>(new_product);
    const double new_length_product =
        static_cast<double>(length_product) * static_cast<double>(lengths[i]);
    length_product = static_cast<float>(new_length_product);
  }

  const double radicand = static_cast<double>(product) + static_cast<double>(sum);
  if (radicand < 0.0) return std::nullopt;
  const double root = std::sqrt(radicand);
  const double volume = root * static_cast<double>(length_product);
  return static_cast<float>(volume);
}

}  // namespace refcif
