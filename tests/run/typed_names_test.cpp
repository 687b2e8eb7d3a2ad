#include "run/typed_names.hpp"

#include <gtest/gtest.h>

#include "support/scratch_files.hpp"

namespace refcif {
namespace {

TEST(TypedNames, TheFirstCharacterThatIsNotABlankDecidesTheAnswer) {
  for (const char* keeps : {"N", "n", "no", "No", "NO", " n", "nope", "nn", "N   more", "\tn"}) {
    EXPECT_TRUE(answer_keeps_file(keeps)) << '\'' << keeps << '\'';
  }
  for (const char* replaces : {"", " ", "Y", "y", "yes", "x n", ".n", "\"n\"", "0", "Ñ"}) {
    EXPECT_FALSE(answer_keeps_file(replaces)) << '\'' << replaces << '\'';
  }
}

TEST(TypedNames, OnePairOfQuotesAroundTheWholeNameIsRemoved) {
  EXPECT_EQ(without_quotes("\"C:\\data\\a\""), "C:\\data\\a");
  EXPECT_EQ(without_quotes("\"\"a\"\""), "\"a\"");
  EXPECT_EQ(without_quotes("\"\""), "");
  EXPECT_EQ(without_quotes("\"a"), "\"a");
  EXPECT_EQ(without_quotes("a\""), "a\"");
  EXPECT_EQ(without_quotes("\""), "\"");
  EXPECT_EQ(without_quotes("a\"b\""), "a\"b\"");
}

TEST(TypedNames, TheInputsExtensionInAnyCaseWhenTheFileExists) {
  const test_support::ScratchDir scratch;
  const std::string up = scratch.file("UP.REF");
  const std::string low = scratch.file("low.ref");
  test_support::write_file(up, "x");
  test_support::write_file(low, "x");
  const std::string up_base = up.substr(0, up.size() - 4);
  const std::string low_base = low.substr(0, low.size() - 4);
  EXPECT_EQ(input_base_name(up, false), up_base);
  EXPECT_EQ(input_base_name(up, true), up_base);
  EXPECT_EQ(input_suffix(up, up_base), ".REF");
  EXPECT_EQ(input_base_name(low, false), low_base);
  // A name that is no file: ".ref" in lower case goes on the command line only.
  const std::string missing = scratch.file("gone.ref");
  const std::string missing_up = scratch.file("GONE.REF");
  EXPECT_EQ(input_base_name(missing, true), missing.substr(0, missing.size() - 4));
  EXPECT_EQ(input_base_name(missing, false), missing);
  EXPECT_EQ(input_base_name(missing_up, true), missing_up);
  EXPECT_EQ(input_suffix(missing_up, missing_up), ".ref");
  // The extension alone is no name.
  EXPECT_EQ(input_base_name(".ref", true), ".ref");
  EXPECT_EQ(input_base_name("x.rex", true), "x.rex");
}

}  // namespace
}  // namespace refcif
