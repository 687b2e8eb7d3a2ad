// The site check of --explicit on the fields that the copy of a run of short lines finds: the run
// frame hands the one to the other, so that a line of a run is read once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rows/atom_line_scan.hpp"
#include "symmetry/atom_site.hpp"

namespace refcif {
namespace {

// A line split into its fields by the run of short lines reads as the line itself does. A run
// takes the lines whose numbers are of the commonest form (digits, a point, a sign) and numbers;
// the others are read one at a time.
TEST(AtomSite, FieldsOfARunReadAsTheirLine) {
  const struct {
    std::string line;
    bool in_run;
  } lines[] = {
      {"Na1 4 a 0 0 0 1 0.0120", true},
      {"O1 32 e 0.3874 0.3874 0.3874 1 0.01", true},
      {"O1\t4\tc\t.5\t-0.25\t+1.\t1\t0.01", true},
      {"Si1 3 a 0.4697(3) 0 0.66667(12) 1 0.007", false},
      {"C1 8 a 1e-1 2.5E-1 -3e+0 1 0.01", false},
      {"C1 8 a 0.1234567890123456789 -1 -2.5e-3 1 0", false},
      {"C1 0 a 0.5 0.5 0.5 1 0.01", true},
      {"C1 x a 0.5 0.5 0.5 1 0.01", true},
      {"C1 4 a 0.5 y 0.5 1 0.01", false},
      {"C1 4 a 0.5 0.5 1.2.3 1 0.01", false},
      {"Fe12 1234567890 a 0.123456789 0.5 0.5 1 0.01  ", true},
      {"O2 6 b -0 -.5 12345678 1 0.01", true},
      {"O2 6 b -1234567 0.000001 99999999 1 0.01", true},
      {"O2 6 b +12.5 -0.0313 87654.32 1 0.01", true},
      {"O2 6 b 1..2 0.5 0.5 1 0.01", false},
      {"O2 6 b 0.5 - 0.5 1 0.01", false},
      {"O2 6 b 0.5 . 0.5 1 0.01", true},
      {"O2 6 b 0.5 0.5 +. 1 0.01", false},
      {"O2 6 b -1/2 0.5 0.5 1 0.01", false},
      {"O2 6 b 0.5 -+1 0.5 1 0.01", false},
      {"O2 6 b 0.5 0.5 .5. 1 0.01", false},
      {"O2 6 b 0.5 0.5 0.5 0.333(2) 0.01", false},
      {"O2 6 b 0.5 0.5 0.5 ? 0.01", false},
      {"O2 6 b 0.5 0.5 0.5 -1 0.01", true},
      {"O2 6 b 0.5 0.5 0.5 .12345678901 0.01", true},
  };
  for (const auto& [line, in_run] : lines) {
    const std::string bytes = line + "\n" + std::string(128, ' ');
    ShortLineFields fields;
    const ShortRows found =
        find_short_plain_lines(bytes.data(), line.size() + 1, bytes.size(), &fields, 1);
    ASSERT_EQ(found.count, in_run ? 1u : 0u) << line;
    if (!in_run) continue;
    AtomSite want;
    AtomSite got;
    const AtomSiteRead want_read = read_atom_site(line, want);
    const AtomSiteRead got_read = read_atom_site(bytes.data() + fields.start, fields.kept,
                                                 fields.field_start, fields.field_end, got);
    EXPECT_EQ(got_read, want_read) << line;
    EXPECT_EQ(got.label, want.label) << line;
    EXPECT_EQ(got.multiplicity, want.multiplicity) << line;
    EXPECT_EQ(got.occupancy, want.occupancy) << line;
    if (want_read != AtomSiteRead::read) continue;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::memcmp(&got.position.x[i], &want.position.x[i], sizeof(double)), 0) << line;
    }
  }
}

}  // namespace
}  // namespace refcif
