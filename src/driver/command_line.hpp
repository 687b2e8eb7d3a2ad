// The command line: no arguments for the dialogue, or options and the names to convert.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/conversion_run.hpp"

namespace refcif {

enum class CommandAction { convert, help, version, usage_error };

struct CommandLine {
  CommandAction action = CommandAction::convert;
  std::vector<std::string_view> names;  // empty: the dialogue asks for the name
  bool yes = false;
  bool no_clobber = false;
  bool quiet = false;
  bool keep_going = false;
  std::string error;  // for usage_error
};

CommandLine parse_command_line(std::span<const char* const> arguments);

// A NAME is a base name, or the path of the input itself ending in ".ref".
std::string_view base_name_of(std::string_view name);

std::string_view usage_text();

// Runs what the command line asks for and returns the process status: the status of the first
// name whose run failed, else 3 when a run had warnings, else 0.
std::uint32_t run_command(const CommandLine& command, bool input_is_terminal,
                          bool errors_are_terminal);

}  // namespace refcif
