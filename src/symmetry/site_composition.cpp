#include "symmetry/site_composition.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/ascii_classes.hpp"
#include "formula/atomic_weights.hpp"
#include "records/output_editing.hpp"

namespace refcif {
namespace {

// Avogadro's number times 10^-24, the cubic centimetres of a cubic Angstrom: a cell of V cubic
// Angstroms holding M g/mol has M / (0.602214076 V) g/cm^3.
constexpr double AVOGADRO_PER_CUBIC_ANGSTROM = 0.602214076;
// Z above this is no count of formula units, and would not fit an int.
constexpr double MOST_FORMULA_UNITS = 1e6;

int element_of(const FormulaEntry& entry) {
  return ElementTable::find(ascii_upper(entry.symbol[0]), ascii_upper(entry.symbol[1]));
}

bool is_hydrogen(int element) {
  const std::string_view symbol = ElementTable::symbol(element);
  return symbol == "H " || symbol == "D ";
}

// A count as the formula line writes one: nothing for 1, else up to three decimals without
// trailing zeros.
void append_count(CompositionText& text, double count) {
  const double rounded = std::round(count * 1000) / 1000;
  if (rounded == 1) return;
  // Most counts are whole.
  if (rounded >= 0 && rounded < 1e9 && rounded == static_cast<double>(static_cast<int>(rounded))) {
    text.append(static_cast<int>(rounded));
    return;
  }
  char digits[48];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, 3);
  if (written.ec != std::errc()) {
    text.append('?');
    return;
  }
  std::string_view number(digits, static_cast<std::size_t>(written.ptr - digits));
  while (number.ends_with('0')) number.remove_suffix(1);
  if (number.ends_with('.')) number.remove_suffix(1);
  text.append(number);
}

void append_element(CompositionText& text, int element, double count) {
  if (!text.empty()) text.append(' ');
  const std::string_view symbol = ElementTable::symbol(element);
  text.append(symbol[0]);
  if (symbol[1] != ' ') text.append(ascii_lower(symbol[1]));
  append_count(text, count);
}

}  // namespace

void SiteComposition::clear() {
  for (int k = 0; k < count_; ++k) given_[order_[k]] = first_candidate_[order_[k]] = 0;
  count_ = 0;
  sites_ = 0;
  known_ = true;
}

void SiteComposition::add(int element, double given, double first_candidate) {
  bool seen = false;
  for (int k = 0; k < count_ && !seen; ++k) seen = order_[k] == element;
  if (!seen) {
    order_[count_++] = static_cast<std::uint8_t>(element);
    given_[element] = first_candidate_[element] = 0;
  }
  given_[element] += given;
  first_candidate_[element] += first_candidate;
  ++sites_;
}

Composition compose(const SiteComposition& sites, CellCount which,
                    std::span<const FormulaEntry> formula) {
  Composition composition;
  for (int k = 0; k < sites.element_count(); ++k) {
    composition.rows[composition.count++] = {sites.element(k), sites.content(k, which), 0};
  }
  composition.site_rows = composition.count;
  for (const FormulaEntry& entry : formula) {
    const int element = element_of(entry);
    if (element == 0) continue;  // the parser gives none such
    CompositionRow* row =
        std::find_if(composition.rows, composition.rows + composition.count,
                     [&](const CompositionRow& r) { return r.element == element; });
    if (row == composition.rows + composition.count) {
      *row = {element, 0, 0};
      ++composition.count;
    }
    row->formula += entry.count;
  }
  return composition;
}

int formula_units(const Composition& composition, double tolerance) {
  double lowest = 1;
  double highest = MOST_FORMULA_UNITS;
  bool compared = false;
  for (int k = 0; k < composition.count; ++k) {
    const CompositionRow& row = composition.rows[k];
    if (row.sites == 0 && (row.formula == 0 || is_hydrogen(row.element))) continue;
    if (!(row.formula > 0)) return 0;
    lowest = std::max(lowest, row.sites / ((1 + tolerance) * row.formula));
    highest = std::min(highest, row.sites / ((1 - tolerance) * row.formula));
    compared = true;
  }
  // A bound met exactly counts as within, whatever the last bit of the quotients.
  const double z = std::ceil(lowest * (1 - 1e-12));
  return compared && z <= highest * (1 + 1e-12) ? static_cast<int>(z) : 0;
}

double formula_mass(std::span<const FormulaEntry> formula) {
  double mass = 0;
  for (const FormulaEntry& entry : formula) {
    const int element = element_of(entry);
    if (element != 0) mass += entry.count * atomic_weight(element);
  }
  return mass;
}

std::optional<double> volume_as_written(std::optional<float> volume) {
  if (!volume) return std::nullopt;
  char field[12];
  edit_fixed(*volume, sizeof field, 2, field);
  std::string_view text(field, sizeof field);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double written = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), written);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
  return written;
}

std::optional<double> crystal_density(int formula_units, double mass,
                                      std::optional<double> volume) {
  if (!volume || !(*volume > 0)) return std::nullopt;
  return formula_units * mass / (AVOGADRO_PER_CUBIC_ANGSTROM * *volume);
}

CompositionText sites_formula(const Composition& composition) {
  CompositionText text;
  for (int k = 0; k < composition.site_rows; ++k) {
    append_element(text, composition.rows[k].element, composition.rows[k].sites);
  }
  return text;
}

CompositionText formula_counts(const Composition& composition) {
  CompositionText text;
  for (int k = 0; k < composition.count; ++k) {
    const CompositionRow& row = composition.rows[k];
    if (row.formula > 0) append_element(text, row.element, row.formula);
  }
  return text;
}

}  // namespace refcif
