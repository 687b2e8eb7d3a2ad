#include "symmetry/atom_site.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace refcif {
namespace {

TEST(AtomSite, LinesThatGiveASite) {
  const struct {
    std::string line;
    std::string label;
    int multiplicity;
    double x, y, z;
    double occupancy;  // -1: none
  } cases[] = {
      {"Na1 4 a 0 0 0 1 0.0120", "Na1", 4, 0, 0, 0, 1},
      {"  O1   32 e  0.3874 0.3874 0.3874", "O1", 32, 0.3874, 0.3874, 0.3874, -1},
      {"O1\t4\tc\t.5\t-0.25\t+1.\t0.5", "O1", 4, 0.5, -0.25, 1.0, 0.5},
      // A standard uncertainty in parentheses, as CIF numbers carry it.
      {"Si1 3 a 0.4697(3) 0 0.66667(12) 0.52(3) 0.007", "Si1", 3, 0.4697, 0, 0.66667, 0.52},
      {"C1 8 a 1e-1 2.5E-1 -3e+0 1e0 0.01", "C1", 8, 0.1, 0.25, -3.0, 1},
      {"Fe2+ 16 d 0.5 0.5 0.5 0", "Fe2+", 16, 0.5, 0.5, 0.5, 0},
      // Beyond 15 significant digits, and with exponents, the standard library reads the number.
      {"C1 8 a 0.12345678901234567890 -1234567890123456789 -2.5e-3", "C1", 8,
       0.12345678901234567890, -1234567890123456789.0, -2.5e-3, -1},
      {"C1 8 a -0 0.000000000000001 -.5", "C1", 8, 0, 1e-15, -0.5, -1},
      // An occupancy that is no number, or negative, is none; the site is read all the same.
      {"C1 8 a 0 0 0 ? 0.01", "C1", 8, 0, 0, 0, -1},
      {"C1 8 a 0 0 0 -0.5 0.01", "C1", 8, 0, 0, 0, -1},
      {"C1 8 a 0 0 0 1/2 0.01", "C1", 8, 0, 0, 0, -1},
  };
  for (const auto& c : cases) {
    AtomSite site;
    ASSERT_EQ(read_atom_site(c.line, site), AtomSiteRead::read) << c.line;
    EXPECT_EQ(site.label, c.label);
    EXPECT_EQ(site.multiplicity, c.multiplicity) << c.line;
    EXPECT_DOUBLE_EQ(site.position.x[0], c.x) << c.line;
    EXPECT_DOUBLE_EQ(site.position.x[1], c.y) << c.line;
    EXPECT_DOUBLE_EQ(site.position.x[2], c.z) << c.line;
    EXPECT_DOUBLE_EQ(site.occupancy, c.occupancy) << c.line;
  }
}

// The quick reading of a few digits with a point gives the correctly rounded double, the one
// strtod gives, however many digits the fraction has and wherever the line ends after it.
TEST(AtomSite, PlainNumbersAreCorrectlyRounded) {
  const std::string digits = "987654321098765";
  for (std::size_t whole = 0; whole <= 3; ++whole) {
    for (std::size_t fraction = 0; whole + fraction <= digits.size(); ++fraction) {
      if (whole + fraction == 0) continue;
      const std::string number =
          "-" + digits.substr(0, whole) + "." + digits.substr(whole, fraction);
      const double expected = std::strtod(number.c_str(), nullptr);
      for (const std::string& line : {"C1 8 a 0 0 " + number, "C1 8 a " + number + " 0 0 1 0.01",
                                      "C1 8 a 0 0 " + number + "\t"}) {
        AtomSite site;
        ASSERT_EQ(read_atom_site(line, site), AtomSiteRead::read) << line;
        const double read = line[7] == '-' ? site.position.x[0] : site.position.x[2];
        EXPECT_EQ(read, expected) << line;
      }
    }
  }
}

TEST(AtomSite, LinesLeftUnchecked) {
  const struct {
    std::string line;
    std::string label;
  } cases[] = {
      {"Na1 4 a 1/3 0 0", "Na1"},  // fractions are no CIF numbers
      {"Na1 4 a 0 0", "Na1"},      // z missing
      {"Na1", "Na1"},
      {"", ""},
      {"Na1 x a 0 0 0", "Na1"},
      {"Na1 0 a 0 0 0", "Na1"},  // no site has multiplicity 0
      {"Na1 -4 a 0 0 0", "Na1"},
      {"Na1 4.0 a 0 0 0", "Na1"},
      {"Na1 99999999999 a 0 0 0", "Na1"},
      {"Na1 4 a inf 0 0", "Na1"},
      {"Na1 4 a nan 0 0", "Na1"},
      {"Na1 4 a 1e999 0 0", "Na1"},  // no finite double
      {"Na1 4 a . 0 0", "Na1"},
      {"Na1 4 a 0.5() 0 0", "Na1"},
      {"Na1 4 a 0.5(x) 0 0", "Na1"},
      {"Na1 4 a 0.5)2( 0 0", "Na1"},
      {"Na1 4 a 0.5e 0 0", "Na1"},
      {"Na1 4 a 0,5 0 0", "Na1"},
      {"Na1 4 a ? 0 0", "Na1"},
      // Bytes just past the digits, inside four that would otherwise be read as a whole.
      {"Na1 4 a 0.123: 0 0", "Na1"},
      {"Na1 4 a 0.12345/78 0 0", "Na1"},
      {"Na1 4 a 0.1?34 0 0", "Na1"},
      {"Na1 4 a 0 0 0.5678\xb9", "Na1"},
  };
  for (const auto& c : cases) {
    AtomSite site;
    EXPECT_EQ(read_atom_site(c.line, site), AtomSiteRead::unreadable) << c.line;
    EXPECT_EQ(site.label, c.label) << c.line;
  }
}

}  // namespace
}  // namespace refcif
