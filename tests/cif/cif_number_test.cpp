#include "cif/cif_number.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace refcif {
namespace {

// The numbers CIF readers take, and texts of atom lines that no reader takes for one.
TEST(CifNumber, TakesWhatCifReadersTakeForANumber) {
  for (const std::string_view field :
       {"0", "0.5", "-0.25", "+1", ".5", "-.5", "5.", "1e-3", "2.5E+02", "1E5", "0.2543(12)",
        "-1.5e-3(4)", "12345678901234567890", "?", "."}) {
    EXPECT_TRUE(reads_as_cif_number(field)) << field;
  }
  for (const std::string_view field :
       {"",      "1/2",     "-1/3", "0,5", "1.2.3", "..",  "-",   "+",     "-.",   "+.",
        "--1",   "+-1",     "5-",   "1e",  "1e+",   "e5",  "1d3", "1.5D0", "0.5(", "0.5()",
        "0.5(1", "0.5(1)2", "(1)",  "x",   "half",  "n/a", "??",  "0.5)",  "1 2"}) {
    EXPECT_FALSE(reads_as_cif_number(field)) << field;
  }
}

static_assert(reads_as_cif_number("0.5(2)") && !reads_as_cif_number("1/2"));

}  // namespace
}  // namespace refcif
