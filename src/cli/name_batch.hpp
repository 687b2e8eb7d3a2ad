// The conversions a command line asks for: each NAME in turn as a run of its own, or the one run
// of the dialogue, with the summary line of a quiet run on a terminal after each.
#pragma once

#include <cstdint>
#include <string_view>

#include "cli/command_line.hpp"
#include "run/kept_symmetry.hpp"

namespace refcif {

// Which standard streams are terminals.
struct Terminals {
  bool input = false;
  bool output = false;
  bool errors = false;
};

// Runs the conversions and returns the process status: the status of the first NAME whose run
// failed, else 3 when a run had warnings, else 0. A NAME is a base name, or the path of the input
// itself ending in ".ref" (in any case when that file exists), as typed_name reads it. A NAME
// whose .cif (or folder of -s) or .err would replace one that an earlier NAME wrote is not
// converted: a line names both inputs, and the NAME fails with status 1. When the console input
// ends at a question, or a write to the table or the console output is refused, the remaining
// NAMEs are not converted. A folder of -o that is missing is a usage error before anything else.
// With -x every run gets the lookups of `kept`, or of the batch's own when it is null.
std::uint32_t run_conversions(const CommandLine& command, const Terminals& terminals,
                              KeptSymmetry* kept = nullptr);

}  // namespace refcif
