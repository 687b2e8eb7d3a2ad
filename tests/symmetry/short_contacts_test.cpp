#include "symmetry/short_contacts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/fast_paths.hpp"
#include "symmetry/space_group_setting.hpp"

namespace refcif {
namespace {

struct Site {
  std::string label;
  double x, y, z;
  double occupancy = 1;
};

struct Found {
  std::string first;
  std::string second;
  double distance;
  std::string operation;
};

KeptOperations kept;

// The pairs found among the sites under the setting the symbol names, in the cell, by the
// search that `paths` chooses; each site's line is its place in the list, from 1.
std::vector<Found> contacts_by(Paths paths, std::string_view symbol, const UnitCell& cell,
                               const std::vector<Site>& sites) {
  const SettingCandidates candidates = find_setting_candidates(symbol);
  EXPECT_GE(candidates.count, 1) << symbol;
  const SettingOperations& operations = *kept.find(candidates.settings[0]);
  const auto search = std::make_unique<ContactSearch>();
  search->clear();
  std::uint64_t line = 0;
  for (const Site& site : sites) {
    search->add(site.label, {{site.x, site.y, site.z}}, site.occupancy, {++line, 1});
  }
  const Paths before = chosen_paths;
  chosen_paths = paths;
  const ShortContacts found = search->find(operations, cell_metric(cell));
  chosen_paths = before;
  std::vector<Found> pairs;
  for (int k = 0; k < found.count; ++k) {
    const ShortContact& c = found.contacts[k];
    EXPECT_LE(c.first, c.second);
    EXPECT_EQ(search->site(c.second).where.line, static_cast<std::uint64_t>(c.second + 1));
    pairs.push_back({std::string(search->site(c.first).label.view()),
                     std::string(search->site(c.second).label.view()), c.distance,
                     std::string(c.operation.view())});
  }
  return pairs;
}

bool operator==(const Found& p, const Found& q) {
  return p.first == q.first && p.second == q.second && p.distance == q.distance &&
         p.operation == q.operation;
}

// The same by both searches (for a block of few sites the fast paths take pairs, the plain
// search windows of the sites sorted by x), which must find the same pairs to the last bit.
std::vector<Found> contacts(std::string_view symbol, const UnitCell& cell,
                            const std::vector<Site>& sites) {
  const std::vector<Found> fast = contacts_by(Paths::fast, symbol, cell, sites);
  EXPECT_TRUE(fast == contacts_by(Paths::plain, symbol, cell, sites)) << symbol;
  return fast;
}

constexpr UnitCell cube(float a) { return {a, a, a, 90, 90, 90}; }

TEST(ShortContacts, PairsCloserThanHalfAnAngstrom) {
  const struct {
    std::string about;
    std::string symbol;
    UnitCell cell;
    std::vector<Site> sites;
    std::vector<Found> found;
  } cases[] = {
      {"rock salt: none", "F m -3 m", cube(5.64f), {{"Na1", 0, 0, 0}, {"Cl1", 0.5, 0.5, 0.5}}, {}},
      {"a site on a special position is one atom",
       "F d -3 m:1",
       cube(3.567f),
       {{"C1", 0.125, 0.125, 0.125}, {"C2", 0, 0, 0}},
       {}},
      {"two sites at one place",
       "P 1",
       cube(10),
       {{"Na1", 0.1, 0.2, 0.3}, {"Cl1", 0.1, 0.2, 0.32}},
       {{"Na1", "Cl1", 0.2, "x,y,z"}}},
      {"across the cell's edge",
       "P 1",
       cube(10),
       {{"A", 0.99, 0.5, 0.5}, {"B", 0.01, 0.5, 0.5}},
       {{"A", "B", 0.2, "x+1,y,z"}}},
      {"typed a cell away",
       "P 1",
       cube(10),
       {{"A", 0.99, 0.5, 0.5}, {"B", -0.99, 0.5, -1.5}},
       {{"A", "B", 0.2, "x+2,y,z+2"}}},
      {"under a centring",
       "I 1",
       cube(5),
       {{"Na1", 0, 0, 0}, {"Cl1", 0.52, 0.5, 0.48}},
       {{"Na1", "Cl1", 5 * std::sqrt(2 * 0.02 * 0.02), "x-1/2,y-1/2,z-1/2"}}},
      // 0.02 off a mirror of F m -3 m: beside its own image, and another site's.
      {"off a special position",
       "F m -3 m",
       cube(5),
       {{"Na1", 0, 0, 0}, {"Cl1", 0.52, 0.5, 0}},
       {{"Na1", "Cl1", 0.1, "z,x-1/2,y-1/2"}, {"Cl1", "Cl1", 0.1 * std::sqrt(2), "-y+1,x,z"}}},
      {"a site beside its own image",
       "P -1",
       cube(10),
       {{"O1", 0.51, 0.5, 0.5}},
       {{"O1", "O1", 0.2, "-x+1,-y+1,-z+1"}}},
      {"half sites beside their images: one split site",
       "P -1",
       cube(10),
       {{"O1", 0.51, 0.5, 0.5, 0.5}},
       {}},
      {"a mixed site: occupancies up to 1.05",
       "P 1",
       cube(10),
       {{"Mg1", 0.1, 0.1, 0.1, 0.55}, {"Fe1", 0.1, 0.1, 0.1, 0.5}},
       {}},
      {"more than one site's worth",
       "P 1",
       cube(10),
       {{"Mg1", 0.1, 0.1, 0.1, 0.56}, {"Fe1", 0.1, 0.1, 0.1, 0.5}},
       {{"Mg1", "Fe1", 0, "x,y,z"}}},
      {"0.5 A apart is no contact",
       "P 1",
       cube(10),
       {{"A", 0.1, 0.1, 0.1}, {"B", 0.1501, 0.1, 0.1}, {"C", 0.1, 0.1, 0.1495}},
       {{"A", "C", 0.495, "x,y,z"}}},
      // Each pair once, at its shortest (of images equally near, under the operation listed
      // first), with the later line second, by the later line first.
      {"three sites near each other",
       "P 1",
       cube(10),
       {{"A", 0.1, 0.1, 0.1}, {"B", 0.11, 0.1, 0.1}, {"C", 0.1, 0.1, 0.12}},
       {{"A", "B", 0.1, "x,y,z"},
        {"A", "C", 0.2, "x,y,z"},
        {"B", "C", 10 * std::sqrt(0.01 * 0.01 + 0.02 * 0.02), "x,y,z"}}},
      // An oblique cell: the distance by the metric, not by the fractions.
      {"monoclinic",
       "P 1 21/c 1",
       {5, 6, 7, 90, 120, 90},
       {{"A", 0.1, 0.1, 0.1}, {"B", 0.15, 0.1, 0.15}},
       {{"A", "B", 0.05 * std::sqrt(25 + 49 - 2 * 35 * 0.5), "x,y,z"}}},
  };
  for (const auto& c : cases) {
    const std::vector<Found> found = contacts(c.symbol, c.cell, c.sites);
    ASSERT_EQ(found.size(), c.found.size()) << c.about;
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].first, c.found[k].first) << c.about;
      EXPECT_EQ(found[k].second, c.found[k].second) << c.about;
      EXPECT_NEAR(found[k].distance, c.found[k].distance, 1e-4) << c.about;
      EXPECT_EQ(found[k].operation, c.found[k].operation) << c.about;
    }
  }
}

// Past the named contacts one more says that there are more; sites past the capacity are left
// out; thousands of sites piled on one spot end the search without a contact named wrong.
TEST(ShortContacts, BoundsOfTheSearch) {
  std::vector<Site> pile;
  for (int i = 0; i < 40; ++i) pile.push_back({"C" + std::to_string(i), 0.5, 0.5, 0.5});
  EXPECT_EQ(contacts("P 1", cube(10), pile).size(), static_cast<std::size_t>(NAMED_CONTACTS + 1));

  const auto search = std::make_unique<ContactSearch>();
  search->clear();
  for (int i = 0; i < CONTACT_SITES + 10; ++i) {
    search->add("C", {{0.5, 0.5, 0.5}}, 0.0001, {static_cast<std::uint64_t>(i + 1), 1});
  }
  EXPECT_EQ(search->count(), CONTACT_SITES);
  const SettingOperations& operations = *kept.find(find_setting_candidates("P 1").settings[0]);
  EXPECT_EQ(search->find(operations, cell_metric(cube(10))).count, 0);
  search->clear();
  EXPECT_EQ(search->count(), 0);
}

// Blocks of a few sites drawn near each other, their special positions and the cell's edges, in
// groups of every crystal system: the two searches name the same pairs, the same distances and
// operations, and so do they for a block of more sites than the pairs' search takes.
TEST(ShortContacts, BothSearchesFindTheSamePairs) {
  const struct {
    std::string_view symbol;
    UnitCell cell;
  } groups[] = {
      {"F m -3 m", cube(4.1f)},
      {"F d -3 m:2", cube(5.4f)},
      {"I a -3 d", cube(6.2f)},
      {"P 63/m m c", {3.2f, 3.2f, 5.2f, 90, 90, 120}},
      {"R -3 m:H", {4.9f, 4.9f, 13.8f, 90, 90, 120}},
      {"I 41/a m d:2", {3.8f, 3.8f, 9.5f, 90, 90, 90}},
      {"P n m a", {5.1f, 6.2f, 4.7f, 90, 90, 90}},
      {"P 1 21/c 1", {5.3f, 6.1f, 7.4f, 90, 104.5f, 90}},
      {"C 1 2/c 1", {9.7f, 8.9f, 5.2f, 90, 105.6f, 90}},
      {"P -1", {5.1f, 6.3f, 7.2f, 85.2f, 101.3f, 94.7f}},
  };
  std::uint64_t state = 12345;
  const auto next = [&] {  // a fraction of a cell, in steps of 1/1000, some on 0, 1/4 and 1/2
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const auto draw = static_cast<int>((state >> 33) % 1300);
    return draw >= 1000 ? (draw % 3) * 0.25 : draw / 1000.0;
  };
  int pairs_found = 0;
  for (const auto& group : groups) {
    for (int block = 0; block < 40; ++block) {
      std::vector<Site> sites;
      const int count = 1 + block % 12 + (block == 39 ? 30 : 0);
      for (int k = 0; k < count; ++k) {
        const double occupancy = k % 5 == 4 ? 0.5 : 1.0;
        sites.push_back({"S" + std::to_string(k), next(), next(), next(), occupancy});
      }
      pairs_found += static_cast<int>(contacts(group.symbol, group.cell, sites).size());
    }
  }
  EXPECT_GT(pairs_found, 100);  // the draws make many contacts to compare
}

TEST(ShortContacts, LabelsAreCutWhole) {
  const auto search = std::make_unique<ContactSearch>();
  search->clear();
  const std::string label = std::string(31, 'L') + "\xC3\x85";  // the last character split
  search->add(label, {{0, 0, 0}}, 1, {1, 1});
  EXPECT_EQ(search->site(0).label.view(), std::string(31, 'L'));
}

TEST(ShortContacts, OperationsWithWholeCells) {
  SymmetryOperation identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};
  SymmetryOperation screw{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 12, 12}};
  SymmetryOperation rhombohedral{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {16, 8, 8}};
  const struct {
    SymmetryOperation operation;
    std::int32_t cells[3];
    std::string text;
  } cases[] = {
      {identity, {0, 0, 0}, "x,y,z"},         {identity, {1, 0, -1}, "x+1,y,z-1"},
      {identity, {-12, 0, 3}, "x-12,y,z+3"},  {screw, {0, 0, 0}, "-x,y+1/2,-z+1/2"},
      {screw, {0, -1, 1}, "-x,y-1/2,-z+3/2"}, {rhombohedral, {0, -1, 0}, "-y+2/3,x-y-2/3,z+1/3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shifted_operation_text(c.operation, c.cells).view(), c.text) << c.text;
  }
}

}  // namespace
}  // namespace refcif
