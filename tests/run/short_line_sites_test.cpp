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

// A line split into its fields by the run of short lines reads as the line itself does.
TEST(AtomSite, FieldsOfARunReadAsTheirLine) {
  const std::vector<std::string> lines = {
      "Na1 4 a 0 0 0 1 0.0120",
      "O1 32 e 0.3874 0.3874 0.3874 1 0.01",
      "O1\t4\tc\t.5\t-0.25\t+1.\t1\t0.01",
      "Si1 3 a 0.4697(3) 0 0.66667(12) 1 0.007",
      "C1 8 a 1e-1 2.5E-1 -3e+0 1 0.01",
      "C1 8 a 0.1234567890123456789 -1 -2.5e-3 1 0",
      "C1 0 a 0.5 0.5 0.5 1 0.01",
      "C1 x a 0.5 0.5 0.5 1 0.01",
      "C1 4 a 0.5 y 0.5 1 0.01",
      "C1 4 a 0.5 0.5 1.2.3 1 0.01",
      "Fe12 1234567890 a 0.123456789 0.5 0.5 1 0.01  ",
      "O2 6 b -0 -.5 12345678 1 0.01",
      "O2 6 b -1234567 0.000001 99999999 1 0.01",
      "O2 6 b +12.5 -0.0313 87654.32 1 0.01",
      "O2 6 b 1..2 0.5 0.5 1 0.01",
      "O2 6 b 0.5 - 0.5 1 0.01",
      "O2 6 b 0.5 . 0.5 1 0.01",
      "O2 6 b 0.5 0.5 +. 1 0.01",
      "O2 6 b -1/2 0.5 0.5 1 0.01",
      "O2 6 b 0.5 -+1 0.5 1 0.01",
      "O2 6 b 0.5 0.5 .5. 1 0.01",
      "O2 6 b 0.5 0.5 0.5 0.333(2) 0.01",
      "O2 6 b 0.5 0.5 0.5 ? 0.01",
      "O2 6 b 0.5 0.5 0.5 -1 0.01",
      "O2 6 b 0.5 0.5 0.5 .12345678901 0.01",
  };
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  bytes += std::string(128, ' ');
  std::vector<ShortLineFields> fields(lines.size());
  const ShortRows found = find_short_plain_lines(bytes.data(), bytes.size() - 128, bytes.size(),
                                                 fields.data(), lines.size());
  ASSERT_EQ(found.count, lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    AtomSite want;
    AtomSite got;
    const AtomSiteRead want_read = read_atom_site(lines[k], want);
    const AtomSiteRead got_read = read_atom_site(bytes.data() + fields[k].start, fields[k].kept,
                                                 fields[k].field_start, fields[k].field_end, got);
    EXPECT_EQ(got_read, want_read) << lines[k];
    EXPECT_EQ(got.label, want.label) << lines[k];
    EXPECT_EQ(got.multiplicity, want.multiplicity) << lines[k];
    EXPECT_EQ(got.occupancy, want.occupancy) << lines[k];
    if (want_read != AtomSiteRead::read) continue;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::memcmp(&got.position.x[i], &want.position.x[i], sizeof(double)), 0)
          << lines[k];
    }
  }
}

}  // namespace
}  // namespace refcif
