#include "harness/expected_composition.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "harness/cif_reading.hpp"

namespace refcif::fuzz {
namespace {

constexpr double WITHIN = 0.01;
constexpr double MOST_Z = 1e6;
// Quotients nearer a bound than this are not told apart from it.
constexpr double NEAR = 1e-9;

// The element as the formula's entry names it: "Na", "C".
std::string entry_symbol(const FormulaEntry& entry) {
  std::string symbol(entry.symbol.view().substr(0, 2));
  while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
  return symbol;
}

// A whole number from 1 on of at most nine digits.
std::optional<int> multiplicity_of(std::string_view field) {
  if (field.empty() || field.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value > 0 ? std::optional(value) : std::nullopt;
}

// [+-] digits [. digits] [e|E [+-] digits] [(digits)], not negative.
std::optional<double> occupancy_of(std::string_view field) {
  const std::size_t open = field.find('(');
  std::string_view number = field.substr(0, open);
  if (open != std::string_view::npos) {
    const std::string_view su = field.substr(open + 1);
    if (su.size() < 2 || su.back() != ')' ||
        su.substr(0, su.size() - 1).find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
  }
  std::size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
    if (i == start) return std::nullopt;
  }
  if (i != number.size()) return std::nullopt;
  const double value = std::strtod(std::string(number).c_str(), nullptr);
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// "Na4", "Cl", "O2.5": a count of 1 left out, else up to three decimals without trailing zeros.
std::string with_count(const std::string& symbol, double count) {
  const double rounded = std::round(count * 1000) / 1000;
  if (rounded == 1) return symbol;
  char text[400];
  const int length = std::snprintf(text, sizeof text, "%.3f", rounded);
  // The program writes its counts in a field of 48 characters: a count past that is '?'.
  if (length > 48) return symbol + "?";
  std::string digits = text;
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  return symbol + digits;
}

struct Row {
  std::string symbol;
  double sites = 0;
  double formula = 0;
};

}  // namespace

ExpectedComposition expected_composition(std::span<const SiteFields> sites,
                                         std::span<const FormulaEntry> formula) {
  ExpectedComposition expected;
  std::vector<Row> rows;
  for (const SiteFields& site : sites) {
    const std::optional<int> multiplicity = multiplicity_of(site.multiplicity);
    const std::optional<double> occupancy = occupancy_of(site.occupancy);
    if (site.element == "?" || !multiplicity || !occupancy) return expected;
    Row* row = nullptr;
    for (Row& r : rows) row = r.symbol == site.element ? &r : row;
    if (row == nullptr) row = &rows.emplace_back(Row{std::string(site.element)});
    row->sites += *multiplicity * *occupancy;
  }
  if (rows.empty()) return expected;
  expected.known = true;
  for (const Row& row : rows) {
    if (!expected.sites_formula.empty()) expected.sites_formula += ' ';
    expected.sites_formula += with_count(row.symbol, row.sites);
  }
  expected.z_sure = true;
  if (formula.empty()) return expected;
  for (const FormulaEntry& entry : formula) {
    const std::string symbol = entry_symbol(entry);
    Row* row = nullptr;
    for (Row& r : rows) row = r.symbol == symbol ? &r : row;
    if (row == nullptr) row = &rows.emplace_back(Row{symbol});
    row->formula += entry.count;
  }
  // Z n_e within 1 % of each element's content s_e: s_e / (1.01 n_e) <= Z <= s_e / (0.99 n_e).
  double lowest = 1;
  double highest = MOST_Z;
  bool compared = false;
  for (const Row& row : rows) {
    const bool hydrogen = row.symbol == "H" || row.symbol == "D";
    if (row.sites == 0 && (row.formula == 0 || hydrogen)) continue;
    if (!(row.formula > 0)) return expected;  // a site's element that the formula lacks
    lowest = std::max(lowest, row.sites / ((1 + WITHIN) * row.formula));
    highest = std::min(highest, row.sites / ((1 - WITHIN) * row.formula));
    compared = true;
  }
  if (!compared) return expected;
  const double z = std::ceil(lowest * (1 - NEAR));
  if (z != std::ceil(lowest * (1 + NEAR))) {
    expected.z_sure = false;
  } else if (z <= highest * (1 - NEAR)) {
    expected.z = static_cast<int>(z);
  } else if (z <= highest * (1 + NEAR)) {
    expected.z_sure = false;
  }
  return expected;
}

std::optional<double> expected_density(int z, std::span<const FormulaEntry> formula,
                                       double volume) {
  double mass = 0;
  for (const FormulaEntry& entry : formula) {
    const double weight = atomic_weight_of(entry_symbol(entry));
    if (!(weight > 0)) return std::nullopt;
    mass += entry.count * weight;
  }
  // N_A 10^-24: the grams per mole in a cubic Angstrom that make one g/cm^3.
  return z * mass / (0.602214076 * volume);
}

}  // namespace refcif::fuzz
