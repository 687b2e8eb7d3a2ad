#include "common/fast_paths.hpp"

#include <gtest/gtest.h>

namespace refcif {
namespace {

// REFCIF_PLAIN_PATHS=1 alone turns the fast paths off; unset, empty or any other value keeps them.
TEST(FastPaths, OnlyTheValueOneAsksForThePlainPaths) {
  EXPECT_EQ(paths_asked("1"), Paths::plain);
  for (const char* value : {static_cast<const char*>(nullptr), "", "0", "11", "yes", " 1"})
    EXPECT_EQ(paths_asked(value), Paths::fast) << (value ? value : "(unset)");
}

}  // namespace
}  // namespace refcif
