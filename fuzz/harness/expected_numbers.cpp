#include "harness/expected_numbers.hpp"

#include <cmath>
#include <cstdio>

namespace refcif::fuzz {

std::string fixed_field(float value, int width, int decimals) {
  const auto w = static_cast<std::size_t>(width);
  if (!std::isfinite(value)) {
    const std::string text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
    if (w < text.size() + 1) return std::string(w, '*');
    std::string field = " " + text;
    field.resize(w, ' ');
    return field;
  }
  // glibc prints the exact binary value, rounded half to even at the last decimal.
  char printed[64];  // FLT_MAX has 39 digits
  std::snprintf(printed, sizeof printed, "%.*f", decimals, static_cast<double>(value));
  std::string text = printed;
  bool negative = text.front() == '-';
  if (negative) text.erase(0, 1);
  if (text.find_first_not_of("0.") == std::string::npos) negative = false;  // rounds to zero
  // The integer digits without leading zeros: none for a magnitude below 1.
  if (text.substr(0, 2) == "0.") text.erase(0, 1);
  if (negative) text.insert(0, "-");
  const bool below_one = text[negative ? 1 : 0] == '.';
  if (below_one && text.size() + 1 <= w) text.insert(negative ? 1 : 0, "0");
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

std::optional<float> expected_volume(const float cell[6]) {
  constexpr float DEGREE = 0.01745328f;
  float sum = -2.0f;
  float product = 2.0f;
  float lengths = 1.0f;
  for (int i = 0; i < 3; ++i) {
    const float angle = cell[3 + i];
    const float cosine = static_cast<double>(angle) - 90.0 == 0.0
                             ? 0.0f
                             : static_cast<float>(std::cos(static_cast<double>(angle) *
                                                           static_cast<double>(DEGREE)));
    const double d = 1.0 - static_cast<double>(cosine) * static_cast<double>(cosine);
    sum = static_cast<float>(static_cast<double>(sum) + d);
    product = static_cast<float>(static_cast<double>(product) * static_cast<double>(cosine));
    lengths = static_cast<float>(static_cast<double>(lengths) * static_cast<double>(cell[i]));
  }
  const double root_argument = static_cast<double>(product) + static_cast<double>(sum);
  if (root_argument < 0) return std::nullopt;
  return static_cast<float>(std::sqrt(root_argument) * static_cast<double>(lengths));
}

}  // namespace refcif::fuzz
