#include "driver/command_line.hpp"

#include <memory>

#include "platform/platform.hpp"
#include "records/error_stream.hpp"

#ifndef REFCIF_VERSION
#define REFCIF_VERSION "unknown"
#endif

namespace refcif {

CommandLine parse_command_line(std::span<const char* const> arguments) {
  CommandLine command;
  bool options_done = false;
  const auto fail = [&](std::string message) {
    command.action = CommandAction::usage_error;
    command.error = std::move(message);
    return command;
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_done || argument.size() < 2 || argument.front() != '-') {
      command.names.push_back(argument);
    } else if (argument == "--") {
      options_done = true;
    } else if (argument == "-y" || argument == "--yes") {
      command.yes = true;
    } else if (argument == "-n" || argument == "--no-clobber") {
      command.no_clobber = true;
    } else if (argument == "-q" || argument == "--quiet") {
      command.quiet = true;
    } else if (argument == "-k" || argument == "--keep-going") {
      command.keep_going = true;
    } else if (argument == "-h" || argument == "--help") {
      command.action = CommandAction::help;
    } else if (argument == "-V" || argument == "--version") {
      command.action = CommandAction::version;
    } else {
      return fail("refcif: unknown option '" + std::string(argument) + "'");
    }
  }
  if (command.yes && command.no_clobber && command.action == CommandAction::convert) {
    return fail("refcif: -y and -n exclude each other");
  }
  return command;
}

std::string_view base_name_of(std::string_view name) {
  constexpr std::string_view SUFFIX = ".ref";
  if (name.size() > SUFFIX.size() && name.ends_with(SUFFIX)) name.remove_suffix(SUFFIX.size());
  return name;
}

std::string_view usage_text() {
  return "Usage: refcif                     ask for the base name at the console\n"
         "       refcif [OPTIONS] NAME...   convert NAME.ref into NAME.cif and NAME.err\n"
         "\n"
         "NAME is a base name, or the path of the input itself ending in \".ref\".\n"
         "\n"
         "Options:\n"
         "  -y, --yes          replace existing .cif and .err files without asking\n"
         "  -n, --no-clobber   never replace: skip a NAME whose .cif exists\n"
         "  -q, --quiet        write the formula echo to the .err file only\n"
         "  -k, --keep-going   after a cell number that cannot be read, go on with the next block\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n";
}

namespace {

void write_out(std::string_view text) {
  platform::write_all(platform::standard_output(), text.data(), text.size());
}

}  // namespace

std::uint32_t run_command(const CommandLine& command, bool input_is_terminal,
                          bool errors_are_terminal) {
  switch (command.action) {
    case CommandAction::help: write_out(usage_text()); return RUN_OK;
    case CommandAction::version: write_out("refcif " REFCIF_VERSION "\n"); return RUN_OK;
    case CommandAction::usage_error:
      write_error_line(command.error);
      write_error_line("Try 'refcif --help' for more information.");
      return USAGE_ERROR_STATUS;
    case CommandAction::convert: break;
  }

  RunRequest request;
  request.quiet = command.quiet;
  request.keep_going = command.keep_going;
  request.progress = command.quiet && errors_are_terminal;
  if (command.yes) {
    request.overwrite = OverwritePolicy::replace;
  } else if (command.no_clobber) {
    request.overwrite = OverwritePolicy::keep;
  } else if (!command.names.empty() && !input_is_terminal) {
    // A script must never wait for an answer to a question it cannot see.
    request.overwrite = OverwritePolicy::refuse;
  }

  if (command.names.empty()) return std::make_unique<ConversionRun>()->run(request);
  std::uint32_t status = RUN_OK;
  for (const std::string_view name : command.names) {
    request.base_name = base_name_of(name);
    // Each name is a run of its own, with its own units and block numbers.
    const std::uint32_t run_status = std::make_unique<ConversionRun>()->run(request);
    // Converted with warnings is no failure: a later name that failed gives the status.
    if (status == RUN_OK || (status == RUN_WITH_WARNINGS && run_status != RUN_OK)) {
      status = run_status;
    }
  }
  return status;
}

}  // namespace refcif
