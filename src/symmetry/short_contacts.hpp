// Atoms of a block's cell that lie too close together: every site's images under the setting's
// operations and the lattice translations, against every site as its line places it. Two sites
// whose occupancies together fill at most one site are one disordered (split or mixed) site,
// however close.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text_builder.hpp"
#include "records/input_location.hpp"
#include "symmetry/setting_operations.hpp"
#include "symmetry/site_orbit.hpp"

namespace refcif {

// Closer than this, in the cell's length unit (Angstrom in practice), two atoms are a contact: no
// two atoms of a crystal are, the shortest bond (H-H, in H2) being 0.74 A.
inline constexpr double CONTACT_DISTANCE = 0.5;
// Occupancies summing to at most this are one site shared or split; the 5 % over 1 takes
// refined occupancies that add to a little more.
inline constexpr double DISORDERED_OCCUPANCY = 1.05;
// The sites kept for the search, one per atom line. A mineral's or an inorganic compound's
// asymmetric unit has a few hundred sites at most; the sites of a longer block after these are
// left out of the search, since a warning would blame a file that has no fault.
inline constexpr int CONTACT_SITES = 4096;
// The contacts named per block; past them one more says that there are more.
inline constexpr int NAMED_CONTACTS = 32;

using SiteLabel = TextBuilder<32>;  // a longer label is cut, never inside a UTF-8 character

struct ContactSite {
  double x[3];            // in the cell: from 0 up to 1
  std::int32_t shift[3];  // the whole cells taken off the position as read
  double occupancy;       // 1 when the line gives none
  InputLocation where;    // the atom line's
  SiteLabel label;
};

// One pair closer than CONTACT_DISTANCE: the site of the later line under `operation` (the
// setting's operation and a lattice translation, applied to its position as read) lies
// `distance` from the earlier site as read; `first` may be `second`, for a site and its own image.
struct ShortContact {
  int first = 0;
  int second = 0;
  double distance = 0;
  TextBuilder<48> operation;
};

struct ShortContacts {
  int count = 0;  // at most NAMED_CONTACTS + 1: one past the named ones means more
  ShortContact contacts[NAMED_CONTACTS + 1];
};

// The sites of one block and the search over them, held apart from the block's other state for
// its size (about 300 KB).
class ContactSearch {
 public:
  void clear() { count_ = 0; }
  // Keeps the site of one atom line, while there is room.
  void add(std::string_view label, const FractionalPosition& position, double occupancy,
           InputLocation where);
  int count() const { return count_; }
  const ContactSite& site(int i) const { return sites_[i]; }

  // The pairs of kept sites closer than CONTACT_DISTANCE under the operations in the cell of
  // `metric`, in the order of the later site's line and then of the earlier's; each pair once,
  // at its shortest distance. The search gives up (with what it has found) after some 10^7 steps,
  // which only thousands of sites piled on one spot take.
  ShortContacts find(const SettingOperations& operations, const CellMetric& metric);

 private:
  struct Search;
  // Whether an image of a site on the site itself to the last bit is passed over or measured
  // (to a distance of 0) like any other: the pairs' search passes it over (2 % fewer instructions
  // in a run of the real structures with -B -x), the plain one measures.
  enum class ImagesOnTheSite : bool { measured, passed };
  template <ImagesOnTheSite ON_THE_SITE>
  void look_at(const Search& search, int i, int j, int g, double first, std::uint64_t& steps,
               int& partners);
  void name_partners(const Search& search, int j, int partners);
  // The plain search: of each image only the sites whose x lies within reach, found in the sites
  // sorted by x.
  void find_in_windows(Search& given);
  // With the fast paths, a block of up to PAIRED_SITES sites (most real ones): each pair of
  // sites by the first coordinate of the later one's images under every group of operations at
  // once, in place of a look-up in the sorted sites for each image. The same pairs, distances and
  // operations: look_at sees each pair's images in the same order. No search of that many sites
  // comes near the steps after which the plain search gives up. 7 % fewer instructions in a run
  // of the real structures with -B -x (bench/README.md, "What each fast path buys").
  void find_by_pairs(Search& given);
  static constexpr int PAIRED_SITES = 16;

  ContactSite sites_[CONTACT_SITES];
  int count_ = 0;
  // The search's own: the sites in ascending x, and the best image of each partner so far.
  std::uint16_t by_x_[CONTACT_SITES];
  double sorted_x_[CONTACT_SITES];
  double best_[CONTACT_SITES];
  std::int16_t best_operation_[CONTACT_SITES];
  std::int32_t best_shift_[CONTACT_SITES][3];
  std::uint16_t partners_[CONTACT_SITES];
};

}  // namespace refcif
