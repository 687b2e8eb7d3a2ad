#include <string>

#include "cli/command_line.hpp"
#include "cli/name_batch.hpp"
#include "cli/option_environment.hpp"
#include "common/fast_paths.hpp"
#include "common/program_version.hpp"
#include "platform/platform.hpp"
#include "records/error_stream.hpp"
#include "run/conversion_run.hpp"

namespace {

using namespace refcif;

void write_out(std::string_view text) {
  platform::write_all(platform::standard_output(), text.data(), text.size());
}

std::uint32_t run_command(const CommandLine& command) {
  switch (command.action) {
    case CommandAction::help: write_out(usage_text()); return RUN_OK;
    case CommandAction::version:
      write_out(std::string(program_version()) + "\n");
      // So that a user, or a test, sees that the switch read at start took effect.
      if (!fast_paths()) write_out("plain paths: the fast paths are off (REFCIF_PLAIN_PATHS=1)\n");
      return RUN_OK;
    case CommandAction::usage_error:
      write_error_line(command.error);
      write_error_line("Try 'refcif --help' for more information.");
      return USAGE_ERROR_STATUS;
    case CommandAction::convert: break;
  }
  Terminals terminals;
  terminals.input = platform::is_terminal(platform::standard_input());
  terminals.output = platform::is_terminal(platform::standard_output());
  terminals.errors = platform::is_terminal(platform::standard_error());
  return run_conversions(command, terminals);
}

}  // namespace

int main(int argc, char** argv) {
  platform::start();
  chosen_paths = paths_asked(platform::environment("REFCIF_PLAIN_PATHS"));
  std::string words;  // of REFCIF_OPTIONS, which the command line may point into
  const CommandLine command = parse_with_environment(
      platform::arguments(argc, argv), platform::environment(OPTIONS_VARIABLE), words);
  return platform::exit_code(run_command(command));
}
