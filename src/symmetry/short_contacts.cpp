#include "symmetry/short_contacts.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "common/fast_paths.hpp"
#include "common/utf8_cut.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REFCIF_CONTACTS_SSE2 1
#endif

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
constexpr double WINDOW_SLACK = 1e-9;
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

// What one search holds besides the sites: the operations, the cell, the reach along each
// axis and what has been found so far. The cell and the reach are copies, which the search's
// stores to its own arrays cannot touch, so they stay in registers.
struct ContactSearch::Search {
  const SettingOperations& operations;
  CellMetric metric;
  double reach[3];
  ShortContacts& found;
};

// Site i (of a line up to j's) against the images of site j under group g of the operations,
// whose first coordinate is `first`: each image near enough kept as i's best, when it is.
// `steps` counts what it does, `partners` the partners of j so far.
template <ContactSearch::ImagesOnTheSite ON_THE_SITE>
[[gnu::always_inline]] inline void ContactSearch::look_at(const Search& search, int i, int j, int g,
                                                          double first, std::uint64_t& steps,
                                                          int& partners) {
  constexpr double CONTACT_SQUARED = CONTACT_DISTANCE * CONTACT_DISTANCE;
  constexpr double SAME_SQUARED = SAME_SITE_DISTANCE * SAME_SITE_DISTANCE;
  const SettingOperations& operations = search.operations;
  const FirstRowGroups& groups = operations.groups;
  const ContactSite& later = sites_[j];
  ++steps;
  const ContactSite& earlier = sites_[i];
  if (earlier.occupancy + later.occupancy <= DISORDERED_OCCUPANCY) return;
  double d[3];
  double cells[3];
  d[0] = first - earlier.x[0];
  cells[0] = nearest_whole(d[0]);
  d[0] -= cells[0];
  if (std::fabs(d[0]) > search.reach[0]) return;
  const double reach_y = search.reach[1];
  const double reach_z = search.reach[2];
  const double y = earlier.x[1];
  const double z = earlier.x[2];
  const int end = groups.first[g + 1];
  for (int member = groups.first[g]; member < end; ++member) {
    ++steps;
    d[1] = row_coordinate(operations.later_rows[0][member], later.x) - y;
    cells[1] = nearest_whole(d[1]);
    d[1] -= cells[1];
    if (!(std::fabs(d[1]) <= reach_y)) continue;
    d[2] = row_coordinate(operations.later_rows[1][member], later.x) - z;
    cells[2] = nearest_whole(d[2]);
    d[2] -= cells[2];
    if (!(std::fabs(d[2]) <= reach_z)) continue;
    // A site's image on the site itself to the last bit, as most images of a special position
    // are, is the site: its squared distance would be 0.
    if (ON_THE_SITE == ImagesOnTheSite::passed && i == j && d[0] == 0 && d[1] == 0 && d[2] == 0)
      continue;
    const double squared = squared_length(search.metric, d);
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
}

// The partners found for site j, in the order of their lines, named while there is room.
void ContactSearch::name_partners(const Search& search, int j, int partners) {
  std::sort(partners_, partners_ + partners);
  for (int p = 0; p < partners; ++p) {
    const int i = partners_[p];
    if (search.found.count <= NAMED_CONTACTS) {
      ShortContact& contact = search.found.contacts[search.found.count++];
      contact.first = i;
      contact.second = j;
      contact.distance = std::sqrt(best_[i]);
      contact.operation =
          shifted_operation_text(search.operations.operations[best_operation_[i]], best_shift_[i]);
    }
    best_[i] = std::numeric_limits<double>::infinity();
  }
}

ShortContacts ContactSearch::find(const SettingOperations& operations, const CellMetric& metric) {
  ShortContacts found;
  if (count_ == 0 || operations.count == 0) return found;
  constexpr double SCALE = CONTACT_DISTANCE / SAME_SITE_DISTANCE;
  Search search{operations,
                metric,
                {metric.reach[0] * SCALE, metric.reach[1] * SCALE, metric.reach[2] * SCALE},
                found};
  std::fill(best_, best_ + count_, std::numeric_limits<double>::infinity());
  if (fast_paths() && count_ <= PAIRED_SITES) {
    find_by_pairs(search);
  } else {
    find_in_windows(search);
  }
  return found;
}

void ContactSearch::find_in_windows(Search& given) {
  const Search search = given;
  const int n = count_;
  const double reach = search.reach[0];
  // The sites in ascending x: of each image only those whose x lies within reach are looked at.
  std::iota(by_x_, by_x_ + n, std::uint16_t{0});
  std::sort(by_x_, by_x_ + n, [&](std::uint16_t p, std::uint16_t q) {
    return sites_[p].x[0] < sites_[q].x[0] || (sites_[p].x[0] == sites_[q].x[0] && p < q);
  });
  for (int k = 0; k < n; ++k) sorted_x_[k] = sites_[by_x_[k]].x[0];

  const FirstRowGroups& groups = search.operations.groups;
  std::uint64_t steps = 0;
  for (int j = 0; j < n && search.found.count <= NAMED_CONTACTS && steps < SEARCH_STEPS; ++j) {
    const ContactSite& later = sites_[j];
    int partners = 0;
    // The sites up to j's whose x lies from `from_x` to `to_x`.
    const auto look_between = [&](int g, double first, double from_x, double to_x) {
      int k = static_cast<int>(std::lower_bound(sorted_x_, sorted_x_ + n, from_x) - sorted_x_);
      for (; k < n && sorted_x_[k] <= to_x; ++k) {
        if (by_x_[k] <= j) {
          look_at<ImagesOnTheSite::measured>(search, by_x_[k], j, g, first, steps, partners);
        }
      }
    };
    for (int g = 0; g < groups.count && steps < SEARCH_STEPS; ++g) {
      const double first = groups.rotation[0][g] * later.x[0] + groups.rotation[1][g] * later.x[1] +
                           groups.rotation[2][g] * later.x[2] + groups.image_translation[g];
      if (reach >= 0.5) {  // a cell less than a contact wide: every site is near in x
        for (int i = 0; i <= j; ++i) {
          look_at<ImagesOnTheSite::measured>(search, i, j, g, first, steps, partners);
        }
        continue;
      }
      double c = first - nearest_whole(first);
      if (c < 0) c += 1;
      // A little wider than the reach, so that no site that look_at finds near is left out by
      // the rounding of these sums: look_at tells.
      const double low = c - reach - WINDOW_SLACK;
      const double high = c + reach + WINDOW_SLACK;
      look_between(g, first, low, high);
      if (low < 0) look_between(g, first, low + 1, 1.0);
      if (high >= 1) look_between(g, first, 0.0, high - 1);
    }
    name_partners(search, j, partners);
  }
}

namespace {

// The first coordinate of the position's image under each group of the operations, the same
// double as find_in_windows works out for one group; two groups at a time in vector registers
// where the compiler targets SSE2. The groups past the count up to the next multiple of 4 are
// padding, whose coordinate is not a number.
void first_coordinates(const FirstRowGroups& groups, const double (&x)[3], double* first) {
  const int padded = (groups.count + 3) / 4 * 4;
#ifdef REFCIF_CONTACTS_SSE2
  const __m128d x0 = _mm_set1_pd(x[0]);
  const __m128d x1 = _mm_set1_pd(x[1]);
  const __m128d x2 = _mm_set1_pd(x[2]);
  for (int g = 0; g < padded; g += 2) {
    __m128d sum = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(&groups.rotation[0][g]), x0),
                             _mm_mul_pd(_mm_loadu_pd(&groups.rotation[1][g]), x1));
    sum = _mm_add_pd(sum, _mm_mul_pd(_mm_loadu_pd(&groups.rotation[2][g]), x2));
    _mm_storeu_pd(first + g, _mm_add_pd(sum, _mm_loadu_pd(&groups.image_translation[g])));
  }
#else
  for (int g = 0; g < padded; ++g) {
    first[g] = groups.rotation[0][g] * x[0] + groups.rotation[1][g] * x[1] +
               groups.rotation[2][g] * x[2] + groups.image_translation[g];
  }
#endif
}

// Bit g set where the image's first coordinate under group g lies within `reach` of `x` modulo
// whole cells: the test that look_at makes first, with the same doubles.
std::uint64_t near_in_x(const double* first, int count, double x, double reach) {
  const int padded = (count + 3) / 4 * 4;
  std::uint64_t near = 0;
#ifdef REFCIF_CONTACTS_SSE2
  const __m128d shift = _mm_set1_pd(ROUNDING_SHIFT);
  const __m128d within = _mm_set1_pd(reach);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d site = _mm_set1_pd(x);
  for (int g = 0; g < padded; g += 2) {
    __m128d d = _mm_sub_pd(_mm_loadu_pd(first + g), site);
    d = _mm_sub_pd(d, _mm_sub_pd(_mm_add_pd(d, shift), shift));
    const int bits = _mm_movemask_pd(_mm_cmple_pd(_mm_andnot_pd(sign, d), within));
    near |= static_cast<std::uint64_t>(bits) << g;
  }
#else
  for (int g = 0; g < padded; ++g) {
    double d = first[g] - x;
    d -= nearest_whole(d);
    if (std::fabs(d) <= reach) near |= std::uint64_t{1} << g;
  }
#endif
  return near;
}

}  // namespace

void ContactSearch::find_by_pairs(Search& given) {
  const Search search = given;
  static_assert(MAX_FIRST_ROW_GROUPS <= 64, "one bit per group");
  const int n = count_;
  const FirstRowGroups& groups = search.operations.groups;
  double first[MAX_FIRST_ROW_GROUPS];
  std::uint64_t steps = 0;  // not counted against SEARCH_STEPS: so few sites never reach it
  for (int j = 0; j < n && search.found.count <= NAMED_CONTACTS; ++j) {
    int partners = 0;
    first_coordinates(groups, sites_[j].x, first);
    for (int i = 0; i <= j; ++i) {
      for (std::uint64_t near = near_in_x(first, groups.count, sites_[i].x[0], search.reach[0]);
           near != 0; near &= near - 1) {
        const int g = std::countr_zero(near);
        look_at<ImagesOnTheSite::passed>(search, i, j, g, first[g], steps, partners);
      }
    }
    name_partners(search, j, partners);
  }
}

}  // namespace refcif
