#include "common/ascii_classes.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace refcif {
namespace {

// The suffix is written in lower case; the text may have any case, and must be at least as long.
// A byte beyond ASCII (0xC9, É in Windows-1252) has no case.
TEST(AsciiClasses, EndsWithIgnoringCase) {
  const struct {
    std::string_view text;
    bool ends;
  } cases[] = {
      {"x.cif", true},  {"X.CIF", true}, {"a.Cif", true}, {".cif", true},      {"x.cifs", false},
      {"x_cif", false}, {"cif", false},  {"", false},     {"x.c\311f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ends_with_ignoring_case(c.text, ".cif"), c.ends) << c.text;
  EXPECT_TRUE(ends_with_ignoring_case("anything", ""));
}

}  // namespace
}  // namespace refcif
