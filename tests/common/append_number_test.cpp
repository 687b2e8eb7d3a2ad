#include "common/append_number.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace refcif {
namespace {

TEST(AppendNumber, FloatsInTheirShortestForm) {
  struct Case {
    float value;
    std::string_view shown;
  };
  const Case cases[] = {{200.0f, "200"},     {-90.0f, "-90"},  {0.0f, "0"},
                        {5.6402f, "5.6402"}, {1e-5f, "1e-05"}, {-0.0f, "-0"}};
  for (const Case& c : cases) {
    std::string out = "x=";
    append_number(out, c.value);
    EXPECT_EQ(out, "x=" + std::string(c.shown));
  }
}

TEST(AppendNumber, IntegersWholeAtTheirLimits) {
  std::string out;
  append_integer(out, std::numeric_limits<std::int64_t>::min());
  out += ' ';
  append_integer(out, std::numeric_limits<std::uint64_t>::max());
  out += ' ';
  append_integer(out, std::uint8_t{7});  // a number, not a character
  EXPECT_EQ(out, "-9223372036854775808 18446744073709551615 7");
}

}  // namespace
}  // namespace refcif
