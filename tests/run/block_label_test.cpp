#include "run/block_label.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace refcif {
namespace {

TEST(BlockLabel, NamesByNumberOrByUniqueBase) {
  const std::string longest_base(UNIQUE_BASE_LIMIT, 'q');
  const struct {
    BlockNaming naming;
    std::int64_t number;
    std::string label;
  } cases[] = {
      // "new" and the number in seven positions, then as many digits as it needs.
      {{}, 7000001, "new7000001"},
      {{}, 1, "new      1"},
      {{}, 9999999, "new9999999"},
      {{}, 10000000, "new10000000"},
      {{}, 2147483648, "new2147483648"},
      {{}, INT64_MAX, "new9223372036854775807"},
      // The base and the block's place in the file.
      {{true, "minerals"}, 7000001, "minerals_1"},
      {{true, "m"}, 19000000, "m_12000000"},
      {{true, ""}, 7000002, "_2"},
      {{true, longest_base}, INT64_MAX, longest_base + "_" + std::to_string(INT64_MAX - 7000000)},
  };
  for (const auto& c : cases) {
    BlockLabel label;
    label.fill('x');
    make_block_label(c.naming, c.number, label);
    EXPECT_EQ(label.trimmed(), c.label) << c.number;
    EXPECT_EQ(trimmed_length(label), c.label.size());
  }
}

}  // namespace
}  // namespace refcif
