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

// As a dropped file is typed: in double quotes (a Windows console), in single quotes or with its
// blanks escaped (Linux terminals).
TEST(TypedNames, ADroppedFileIsReadAsItsName) {
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {
      {"\"C:\\data\\a b\"", "C:\\data\\a b"},
      {"'/data/My Data/a.ref'", "/data/My Data/a.ref"},
      {"/data/My\\ Data/a\\ b.ref", "/data/My Data/a b.ref"},
      // One pair only, of the same kind, around the whole name.
      {"\"\"a\"\"", "\"a\""},
      {"''", ""},
      {"\"", "\""},
      {"'a\"", "'a\""},
      {"a'", "a'"},
      {"a\"b\"", "a\"b\""},
      // In quotes, or before anything but a blank, a backslash is the name's own.
      {"'a\\ b'", "a\\ b"},
      {"C:\\data\\x", "C:\\data\\x"},
      {"a\\", "a\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_name(c.typed), c.name) << c.typed;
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

// "x.ref" that is no file is looked for as x.ref.ref; the line after the report says both.
TEST(TypedNames, AMissingInputTypedWithItsExtensionNamesBothTries) {
  const test_support::ScratchDir scratch;
  const std::string gone = scratch.file("gone.REF");
  EXPECT_EQ(missing_input_line(gone, ".ref", gone + ".ref"),
            "refcif: neither " + gone + " nor " + gone + ".ref exists");
  // A base without the extension, or one of the two files there after all: no line.
  const std::string plain = scratch.file("plain");
  EXPECT_EQ(missing_input_line(plain, ".ref", plain + ".ref"), "");
  const std::string there = scratch.file("there.ref");
  test_support::write_file(there, "x");
  EXPECT_EQ(missing_input_line(there, ".ref", there + ".ref"), "");
  const std::string inner = scratch.file("inner.ref");
  test_support::write_file(inner + ".ref", "x");
  EXPECT_EQ(missing_input_line(inner, ".ref", inner + ".ref"), "");
  EXPECT_EQ(missing_input_line(".ref", ".ref", scratch.file(".ref.ref")), "");
}

}  // namespace
}  // namespace refcif
