#include "symmetry/short_contacts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "common/utf8_cut.hpp"

namespace refcif {
namespace {

// Positions further out than this many cells (which no file means) are brought into the cell
// without counting the cells, and an operation is named for the position in the cell.
constexpr double COUNTED_CELLS = 1e6;
// The steps (an image's two later coordinates against a site) after which the search gives up:
// about a tenth of a second, and some 10^4 times what a block of a hundred sites under 192
// operations takes.
constexpr std::uint64_t SEARCH_STEPS = std::uint64_t{1} << 25;

// Adding and taking away 1.5 * 2^52 rounds a double of magnitude below 2^51 to the nearest whole
// number in two additions, as the orbits do: a call of floor, which x86-64 has no instruction
// for before SSE4.1, took a quarter of the search's instructions. Positions are in the cell or
// a few cells from it, and whole cells are counted only up to COUNTED_CELLS.
constexpr double ROUNDING_SHIFT = 6755399441055744.0;
double nearest_whole(double value) { return (value + ROUNDING_SHIFT) - ROUNDING_SHIFT; }

double squared_length(const CellMetric& m, const double (&d)[3]) {
  double squared = 0.0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) squared += d[i] * m.tensor[i][j] * d[j];
  }
  return squared;
}

double row_coordinate(const OperationRow& row, const double (&x)[3]) {
  return row.rotation[0] * x[0] + row.rotation[1] * x[1] + row.rotation[2] * x[2] + row.translation;
}

}  // namespace

void ContactSearch::add(std::string_view label, const FractionalPosition& position,
                        double occupancy, InputLocation where) {
  if (count_ == CONTACT_SITES) return;
  ContactSite& site = sites_[count_++];
  for (int k = 0; k < 3; ++k) {
    const double x = position.x[k];
    const bool counted = std::fabs(x) <= COUNTED_CELLS;
    double cells = counted ? nearest_whole(x) : 0;
    double in_cell = counted ? x - cells : std::fmod(x, 1.0);
    if (in_cell < 0) {
      in_cell += 1.0;
      cells -= 1;
    }
    // A tiny negative coordinate and a cell more round to 1 itself: it is the cell's 0.
    if (in_cell >= 1.0) {
      in_cell = 0;
      cells += 1;
    }
    site.shift[k] = static_cast<std::int32_t>(cells);
    site.x[k] = in_cell;
  }
  site.occupancy = occupancy >= 0 ? occupancy : 1.0;
  site.where = where;
  site.label.clear();
  site.label.append(
      label.substr(0, utf8_safe_end(label, std::min(label.size(), SiteLabel::CAPACITY))));
}

ShortContacts ContactSearch::find(const SettingOperations& operations, const CellMetric& metric) {
  ShortContacts found;
  const int n = count_;
  if (n == 0 || operations.count == 0) return found;
  constexpr double SCALE = CONTACT_DISTANCE / SAME_SITE_DISTANCE;
  const double reach[3] = {metric.reach[0] * SCALE, metric.reach[1] * SCALE,
                           metric.reach[2] * SCALE};
  constexpr double CONTACT_SQUARED = CONTACT_DISTANCE * CONTACT_DISTANCE;
  constexpr double SAME_SQUARED = SAME_SITE_DISTANCE * SAME_SITE_DISTANCE;

  // The sites in ascending x: of each image only those whose x lies within reach are looked at.
  std::iota(by_x_, by_x_ + n, std::uint16_t{0});
  std::sort(by_x_, by_x_ + n, [&](std::uint16_t p, std::uint16_t q) {
    return sites_[p].x[0] < sites_[q].x[0] || (sites_[p].x[0] == sites_[q].x[0] && p < q);
  });
  for (int k = 0; k < n; ++k) sorted_x_[k] = sites_[by_x_[k]].x[0];
  std::fill(best_, best_ + n, std::numeric_limits<double>::infinity());

  const FirstRowGroups& groups = operations.groups;
  std::uint64_t steps = 0;
  for (int j = 0; j < n && found.count <= NAMED_CONTACTS && steps < SEARCH_STEPS; ++j) {
    const ContactSite& later = sites_[j];
    int partners = 0;
    // Site i (of a line up to j's) against the images of site j under group g of the operations,
    // whose first coordinate is `first`.
    const auto look_at = [&](int i, int g, double first) {
      ++steps;
      const ContactSite& earlier = sites_[i];
      if (earlier.occupancy + later.occupancy <= DISORDERED_OCCUPANCY) return;
      double d[3];
      double cells[3];
      d[0] = first - earlier.x[0];
      cells[0] = nearest_whole(d[0]);
      d[0] -= cells[0];
      if (std::fabs(d[0]) > reach[0]) return;
      for (int member = groups.first[g]; member < groups.first[g + 1]; ++member) {
        ++steps;
        bool near = true;
        for (int axis = 1; axis < 3 && near; ++axis) {
          d[axis] =
              row_coordinate(operations.later_rows[axis - 1][member], later.x) - earlier.x[axis];
          cells[axis] = nearest_whole(d[axis]);
          d[axis] -= cells[axis];
          near = std::fabs(d[axis]) <= reach[axis];
        }
        if (!near) continue;
        const double squared = squared_length(metric, d);
        if (!(squared < CONTACT_SQUARED) || (i == j && squared < SAME_SQUARED)) continue;
        // Of images equally near (within rounding) the operation listed first names the pair,
        // as a reader that lists the images in the operations' order finds it first.
        const int op = groups.members[member];
        const bool unseen = best_[i] == std::numeric_limits<double>::infinity();
        if (!unseen && !(squared < best_[i] * (1 - 1e-9)) &&
            !(squared <= best_[i] * (1 + 1e-9) && op < best_operation_[i]))
          continue;
        if (unseen) partners_[partners++] = static_cast<std::uint16_t>(i);
        best_[i] = squared;
        best_operation_[i] = static_cast<std::int16_t>(op);
        // The image is the operation on the position in the cell less `cells`; on the position
        // as read it takes these whole cells besides.
        const SymmetryOperation& o = operations.operations[op];
        for (int axis = 0; axis < 3; ++axis) {
          std::int64_t shift = earlier.shift[axis] - static_cast<std::int64_t>(cells[axis]);
          for (int c = 0; c < 3; ++c) shift -= o.rotation[axis][c] * later.shift[c];
          best_shift_[i][axis] = static_cast<std::int32_t>(shift);
        }
      }
    };
    // The sites up to j's whose x lies from `from_x` to `to_x`.
    const auto look_between = [&](int g, double first, double from_x, double to_x) {
      int k = static_cast<int>(std::lower_bound(sorted_x_, sorted_x_ + n, from_x) - sorted_x_);
      for (; k < n && sorted_x_[k] <= to_x; ++k) {
        if (by_x_[k] <= j) look_at(by_x_[k], g, first);
      }
    };
    for (int g = 0; g < groups.count && steps < SEARCH_STEPS; ++g) {
      const double first = groups.rotation[0][g] * later.x[0] + groups.rotation[1][g] * later.x[1] +
                           groups.rotation[2][g] * later.x[2] + groups.image_translation[g];
      if (reach[0] >= 0.5) {  // a cell less than a contact wide: every site is near in x
        for (int i = 0; i <= j; ++i) look_at(i, g, first);
        continue;
      }
      double c = first - nearest_whole(first);
      if (c < 0) c += 1;
      look_between(g, first, c - reach[0], c + reach[0]);
      if (c - reach[0] < 0) look_between(g, first, c - reach[0] + 1, 1.0);
      if (c + reach[0] >= 1) look_between(g, first, 0.0, c + reach[0] - 1);
    }
    std::sort(partners_, partners_ + partners);
    for (int p = 0; p < partners; ++p) {
      const int i = partners_[p];
      if (found.count <= NAMED_CONTACTS) {
        ShortContact& contact = found.contacts[found.count++];
        contact.first = i;
        contact.second = j;
        contact.distance = std::sqrt(best_[i]);
        contact.operation =
            shifted_operation_text(operations.operations[best_operation_[i]], best_shift_[i]);
      }
      best_[i] = std::numeric_limits<double>::infinity();
    }
  }
  return found;
}

TextBuilder<48> shifted_operation_text(const SymmetryOperation& op,
                                       const std::int32_t (&cells)[3]) {
  TextBuilder<48> text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text.append(',');
    const std::size_t row_start = text.size();
    for (int j = 0; j < 3; ++j) {
      const int entry = op.rotation[i][j];
      if (entry == 0) continue;
      if (entry < 0) {
        text.append('-');
      } else if (text.size() > row_start) {
        text.append('+');
      }
      text.append("xyz"[j]);
    }
    std::int64_t numerator = op.translation[i] + std::int64_t{TRANSLATION_DENOMINATOR} * cells[i];
    if (numerator == 0) continue;
    text.append(numerator < 0 ? '-' : '+');
    numerator = numerator < 0 ? -numerator : numerator;
    const std::int64_t common = std::gcd(numerator, std::int64_t{TRANSLATION_DENOMINATOR});
    text.append(numerator / common);
    if (common != TRANSLATION_DENOMINATOR) text.append_all('/', TRANSLATION_DENOMINATOR / common);
  }
  return text;
}

}  // namespace refcif
