#include "run/block_label.hpp"

#include <gtest/gtest.h>

#include <string>

namespace refcif {
namespace {

TEST(BlockLabel, SevenPositionsThenAsManyDigitsAsNeeded) {
  const struct {
    std::int64_t number;
    std::string label;
  } cases[] = {
      {7000001, "7000001"},       {1, "      1"}, {9999999, "9999999"}, {10000000, "10000000"},
      {2147483648, "2147483648"},
  };
  for (const auto& c : cases) {
    BlockLabel label;
    label.fill('x');
    make_block_label(c.number, label);
    EXPECT_EQ(label.trimmed(), c.label) << c.number;
    EXPECT_EQ(trimmed_length(label), c.label.size());
  }
}

}  // namespace
}  // namespace refcif
