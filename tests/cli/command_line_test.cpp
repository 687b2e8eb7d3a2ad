#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace refcif {
namespace {

struct ParseCase {
  std::initializer_list<const char*> arguments;  // after the program's name
  CommandAction action;
  // Not looked at after a usage error:
  const char* names;     // joined by '|'
  const char* switches;  // y, n, q, a (--ascii), k, x and 8 (--utf8) for the switches set
  const char* error = "";
};

TEST(CommandLine, ParsesAsGetoptStyleToolsDo) {
  const ParseCase cases[] = {
      {{}, CommandAction::convert, "", ""},
      {{"a", "b.ref"}, CommandAction::convert, "a|b.ref", ""},
      {{"a", "-q", "b"}, CommandAction::convert, "a|b", "q"},
      {{"--yes", "--quiet", "a"}, CommandAction::convert, "a", "yq"},
      // A long name only.
      {{"--ascii", "a"}, CommandAction::convert, "a", "a"},
      {{"-a"}, CommandAction::usage_error, "", "", "refcif: unknown option '-a'"},
      // Bundled short options.
      {{"-yq", "a"}, CommandAction::convert, "a", "yq"},
      {{"-qy", "a"}, CommandAction::convert, "a", "yq"},
      {{"-qn", "a"}, CommandAction::convert, "a", "nq"},
      {{"-yn", "a"}, CommandAction::usage_error, "", "", "refcif: -y and -n exclude each other"},
      {{"-y", "--no-clobber"},
       CommandAction::usage_error,
       "",
       "",
       "refcif: -y and -n exclude each other"},
      // "--" ends the options; a lone "-" is a NAME.
      {{"--", "-y", "--", "-"}, CommandAction::convert, "-y|--|-", ""},
      {{"-", "-q"}, CommandAction::convert, "-", "q"},
      {{"-q", "--", "--quiet"}, CommandAction::convert, "--quiet", "q"},
      // Help and version win over a conflict, not over an unknown option.
      {{"-yn", "-h"}, CommandAction::help, "", "yn"},
      {{"-qV"}, CommandAction::version, "", "q"},
      {{"-h", "-z"}, CommandAction::usage_error, "", "", "refcif: unknown option '-z'"},
      {{"-qz", "a"}, CommandAction::usage_error, "", "", "refcif: unknown option '-z'"},
      // The explicit symmetry goes with every other switch.
      {{"-yqx", "a"}, CommandAction::convert, "a", "yqx"},
      {{"--explicit", "-nk", "a"}, CommandAction::convert, "a", "nkx"},
      {{"-q\xC3\xA9"}, CommandAction::usage_error, "", "", "refcif: unknown option '-\xC3\xA9'"},
      // The unknown option alone, not the character after it.
      {{"-z\xC3\xA9", "x"}, CommandAction::usage_error, "", "", "refcif: unknown option '-z'"},
      {{"--yes=1"}, CommandAction::usage_error, "", "", "refcif: unknown option '--yes=1'"},
      {{"--ye"}, CommandAction::usage_error, "", "", "refcif: unknown option '--ye'"},
      {{"---"}, CommandAction::usage_error, "", "", "refcif: unknown option '---'"},
      // Switches of the outputs: s (-s), u (--unique-names), then the displacement and the
      // output folder as "U" or "B" and "o=DIR".
      {{"-sx", "--unique-names", "a"}, CommandAction::convert, "a", "xsu"},
      {{"--split", "--displacement=B", "a"}, CommandAction::convert, "a", "sB"},
      {{"--displacement", "U", "a"}, CommandAction::convert, "a", "U"},
      {{"-o", "out", "a"}, CommandAction::convert, "a", "o=out"},
      {{"-oout", "a"}, CommandAction::convert, "a", "o=out"},
      {{"-yo", "out dir", "a"}, CommandAction::convert, "a", "yo=out dir"},
      {{"--output-dir=out", "a"}, CommandAction::convert, "a", "o=out"},
      {{"--output-dir", "-y", "a"}, CommandAction::convert, "a", "o=-y"},
      {{"a", "-o"}, CommandAction::usage_error, "", "", "refcif: option '-o' needs a value (DIR)"},
      {{"--output-dir="},
       CommandAction::usage_error,
       "",
       "",
       "refcif: option '--output-dir' takes DIR, not ''"},
      // The letter in either case.
      {{"--displacement=u", "a"}, CommandAction::convert, "a", "U"},
      {{"--displacement", "b", "a"}, CommandAction::convert, "a", "B"},
      {{"--displacement=x"},
       CommandAction::usage_error,
       "",
       "",
       "refcif: option '--displacement' takes U|B, not 'x'"},
      {{"--displacement=Ub"},
       CommandAction::usage_error,
       "",
       "",
       "refcif: option '--displacement' takes U|B, not 'Ub'"},
      {{"--displacement"},
       CommandAction::usage_error,
       "",
       "",
       "refcif: option '--displacement' needs a value (U|B)"},
      {{"--split=1"}, CommandAction::usage_error, "", "", "refcif: unknown option '--split=1'"},
      // The text's coding: --utf8 (8) keeps the UTF-8 that -x would write as ASCII; it and
      // --ascii cannot both be given.
      {{"-x", "--utf8", "a"}, CommandAction::convert, "a", "x8"},
      {{"--utf8", "a"}, CommandAction::convert, "a", "8"},
      {{"--ascii", "-x", "--utf8", "a"},
       CommandAction::usage_error,
       "",
       "",
       "refcif: --utf8 and --ascii exclude each other"},
  };
  for (const ParseCase& c : cases) {
    std::vector<const char*> argv{"refcif"};
    argv.insert(argv.end(), c.arguments);
    std::string label;
    for (const char* argument : c.arguments) label += std::string(" ") + argument;

    const CommandLine command = parse_command_line(argv);
    EXPECT_EQ(command.action, c.action) << label;
    EXPECT_EQ(command.error, c.error) << label;
    if (c.action == CommandAction::usage_error) continue;
    std::string names;
    for (const std::string_view name : command.names) {
      if (!names.empty()) names += '|';
      names += name;
    }
    EXPECT_EQ(names, c.names) << label;
    std::string switches;
    if (command.yes) switches += 'y';
    if (command.no_clobber) switches += 'n';
    if (command.quiet) switches += 'q';
    if (command.ascii) switches += 'a';
    if (command.keep_going) switches += 'k';
    if (command.explicit_symmetry) switches += 'x';
    if (command.utf8) switches += '8';
    if (command.split) switches += 's';
    if (command.unique_names) switches += 'u';
    if (command.displacement != '\0') switches += command.displacement;
    if (!command.output_dir.empty()) switches += "o=" + std::string(command.output_dir);
    EXPECT_EQ(switches, c.switches) << label;
  }
}

// The table's FILE in each of the four spellings, and the option without one.
TEST(CommandLine, TableTakesItsFile) {
  const struct {
    std::initializer_list<const char*> arguments;
    const char* table;  // nullptr: a usage error
    const char* names;
  } cases[] = {
      {{"-t", "t.tsv", "a"}, "t.tsv", "a"},
      {{"-tt.tsv", "a"}, "t.tsv", "a"},
      {{"--table=t.tsv", "a"}, "t.tsv", "a"},
      {{"--table", "t.tsv", "a"}, "t.tsv", "a"},
      // In a bundle the option ends it: what follows is its FILE.
      {{"-yt", "-q", "a"}, "-q", "a"},
      {{"-ytq", "a"}, "q", "a"},
      {{"a", "-t", "--", "b"}, "--", "a|b"},
      {{"a", "-t"}, nullptr, ""},
      {{"a", "--table"}, nullptr, ""},
      {{"--table=", "a"}, nullptr, ""},
      {{"a", "-t", ""}, nullptr, ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"refcif"};
    argv.insert(argv.end(), c.arguments);
    std::string label;
    for (const char* argument : c.arguments) label += std::string(" ") + argument;
    const CommandLine command = parse_command_line(argv);
    if (c.table == nullptr) {
      EXPECT_EQ(command.action, CommandAction::usage_error) << label;
      EXPECT_TRUE(command.error.ends_with("needs a value (FILE)") ||
                  command.error.ends_with("takes FILE, not ''"))
          << label << ": " << command.error;
      continue;
    }
    EXPECT_EQ(command.action, CommandAction::convert) << label;
    EXPECT_EQ(command.table, c.table) << label;
    std::string names;
    for (const std::string_view name : command.names) {
      if (!names.empty()) names += '|';
      names += name;
    }
    EXPECT_EQ(names, c.names) << label;
  }
}

}  // namespace
}  // namespace refcif
