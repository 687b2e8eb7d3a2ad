#include "cli/option_environment.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace refcif {
namespace {

struct EnvironmentCase {
  const char* value;  // of REFCIF_OPTIONS; nullptr: not set
  std::initializer_list<const char*> arguments;
  CommandAction action;
  const char* names;  // joined by '|'
  const char* error = "";
};

TEST(OptionEnvironment, WordsOfTheVariableComeBeforeTheArguments) {
  const EnvironmentCase cases[] = {
      {nullptr, {"a"}, CommandAction::convert, "a"},
      {"", {"a"}, CommandAction::convert, "a"},
      {" \t ", {}, CommandAction::convert, ""},
      // The dialogue gets the options too.
      {"-x  --ascii\t-o out", {}, CommandAction::convert, ""},
      {"-x", {"-s", "a", "b"}, CommandAction::convert, "a|b"},
      // The command line's "--" does not reach back into the variable.
      {"-q", {"--", "-y"}, CommandAction::convert, "-y"},
      {"a.ref",
       {"b"},
       CommandAction::usage_error,
       "",
       "refcif: 'a.ref' is no option: REFCIF_OPTIONS holds options only, the NAMEs go on the "
       "command line"},
      {"-x --",
       {"-y"},
       CommandAction::usage_error,
       "",
       "refcif: '--' is no option: REFCIF_OPTIONS holds options only, the NAMEs go on the "
       "command line"},
      {"-x -z",
       {"b"},
       CommandAction::usage_error,
       "",
       "refcif: unknown option '-z' (in REFCIF_OPTIONS)"},
      {"-o",
       {"b"},
       CommandAction::usage_error,
       "",
       "refcif: option '-o' needs a value (DIR) (in REFCIF_OPTIONS)"},
      // A conflict inside the variable is its own; "--" alone, with nothing after it, too.
      {"-yn",
       {"a"},
       CommandAction::usage_error,
       "",
       "refcif: -y and -n exclude each other (in REFCIF_OPTIONS)"},
      {"--",
       {"a"},
       CommandAction::usage_error,
       "",
       "refcif: '--' is no option: REFCIF_OPTIONS holds options only, the NAMEs go on the "
       "command line"},
  };
  for (const EnvironmentCase& c : cases) {
    std::vector<const char*> argv{"refcif"};
    argv.insert(argv.end(), c.arguments);
    const std::string label = c.value == nullptr ? "(not set)" : c.value;
    std::string words;
    const CommandLine command = parse_with_environment(argv, c.value, words);
    EXPECT_EQ(command.action, c.action) << label;
    if (c.action == CommandAction::usage_error) {
      EXPECT_EQ(command.error, c.error) << label;
      continue;
    }
    std::string names;
    for (const std::string_view name : command.names) {
      if (!names.empty()) names += '|';
      names += name;
    }
    EXPECT_EQ(names, c.names) << label;
  }
}

// As for LESS or GZIP: the command line comes later, and of -y and -n its own counts.
TEST(OptionEnvironment, TheCommandLineWinsOverTheVariable) {
  const struct {
    const char* value;
    std::initializer_list<const char*> arguments;
    const char* overwrite;  // "y", "n" or ""; nullptr: a usage error
  } cases[] = {
      {"-n", {"-y", "a"}, "y"},
      {"-y", {"-n", "a"}, "n"},
      {"-qy", {"a", "--no-clobber"}, "n"},
      {"--no-clobber -x", {"-ky", "a"}, "y"},
      {"-y", {"a"}, "y"},
      {"-n", {"-q", "a"}, "n"},
      {"-y", {"-y", "a"}, "y"},
      {"-n", {"-y", "-n", "a"}, nullptr},
      {"", {"-yn", "a"}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"refcif"};
    argv.insert(argv.end(), c.arguments);
    std::string words;
    const CommandLine command = parse_with_environment(argv, c.value, words);
    if (c.overwrite == nullptr) {
      EXPECT_EQ(command.error, "refcif: -y and -n exclude each other") << c.value;
      continue;
    }
    ASSERT_EQ(command.action, CommandAction::convert) << c.value << ": " << command.error;
    EXPECT_EQ(std::string(command.yes ? "y" : "") + (command.no_clobber ? "n" : ""), c.overwrite)
        << c.value;
  }
  // A value of the command line replaces the variable's.
  std::string words;
  const std::vector<const char*> argv{"refcif", "-o", "here", "--displacement=u", "a"};
  const CommandLine command = parse_with_environment(argv, "-x -o there --displacement=B", words);
  EXPECT_EQ(command.output_dir, "here");
  EXPECT_EQ(command.displacement, 'U');
  EXPECT_TRUE(command.explicit_symmetry);
  // Of --ascii and --utf8 the command line's counts, as of -y and -n.
  for (const auto& [value, argument, ascii] :
       {std::tuple{"-x --ascii", "--utf8", false}, std::tuple{"-x --utf8", "--ascii", true}}) {
    const std::vector<const char*> coded{"refcif", argument, "a"};
    const CommandLine chosen = parse_with_environment(coded, value, words);
    ASSERT_EQ(chosen.action, CommandAction::convert) << value << ": " << chosen.error;
    EXPECT_EQ(chosen.ascii, ascii) << value;
    EXPECT_EQ(chosen.utf8, !ascii) << value;
  }
}

TEST(OptionEnvironment, OptionsOfBothAreTaken) {
  std::string words;
  const std::vector<const char*> argv{"refcif", "-s", "a"};
  const CommandLine command =
      parse_with_environment(argv, "-x --displacement=B -o /tmp/out", words);
  ASSERT_EQ(command.action, CommandAction::convert);
  EXPECT_TRUE(command.explicit_symmetry);
  EXPECT_TRUE(command.split);
  EXPECT_EQ(command.displacement, 'B');
  EXPECT_EQ(command.output_dir, "/tmp/out");
}

}  // namespace
}  // namespace refcif
