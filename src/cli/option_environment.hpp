// Options from the environment: the words of REFCIF_OPTIONS stand before the command line's own
// arguments, so that a dialogue started without any (a double-click) gets them as well.
#pragma once

#include <span>
#include <string>

#include "cli/command_line.hpp"

namespace refcif {

inline constexpr const char* OPTIONS_VARIABLE = "REFCIF_OPTIONS";

// The command line with the words of `value` (the variable's, or nullptr when it is not set),
// split at blanks and tabs, taken before the arguments after the program's name: an option of
// the command line wins over the variable's, as for LESS or GZIP (-y there and -n here is -n;
// -o, -t and --displacement here replace their values there). The variable may hold options
// only: a NAME or "--" in it, or an option the parser refuses, is a usage error that names the
// variable. `words` keeps the words, and must outlive the result.
CommandLine parse_with_environment(std::span<const char* const> arguments, const char* value,
                                   std::string& words);

}  // namespace refcif
