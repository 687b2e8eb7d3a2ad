// The command line: no arguments for the dialogue, or options and the names to convert. One
// table of options drives both the parser and the help text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace refcif {

enum class CommandAction { convert, help, version, usage_error };

struct CommandLine {
  CommandAction action = CommandAction::convert;
  std::vector<std::string_view> names;  // empty: the dialogue asks for the name
  bool yes = false;
  bool no_clobber = false;
  bool quiet = false;
  bool keep_going = false;
  bool ascii = false;  // every text of the CIF in ASCII, with CIF codes
  bool explicit_symmetry = false;
  bool utf8 = false;   // with explicit_symmetry, the texts kept in UTF-8 (not ASCII as -x has them)
  bool split = false;  // one CIF file per block, in a folder NAME/
  bool unique_names = false;    // block names made of the base name and the block's position
  char displacement = '\0';     // 'U' or 'B' from --displacement; '\0': each block decides
  std::string_view output_dir;  // from -o: where the outputs go; empty: beside the input
  std::string_view table;       // -t FILE: the table of every block, empty for none
  bool buffered = false;        // -B: records of the files collected and written 1 MiB at a time
  std::string error;            // for usage_error
};

// Options may stand anywhere; short ones may be bundled (-yq). After "--" every argument is a
// NAME, and so is a lone "-". The options apply over those of `before` (the environment's): a
// value given here replaces its value there, and of -y and -n the one given here counts; given
// both here, they are a usage error.
CommandLine parse_command_line(std::span<const char* const> arguments,
                               const CommandLine& before = {});

// The text of --help, made from the option table.
std::string usage_text();

}  // namespace refcif
