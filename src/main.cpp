#include "driver/command_line.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
  using namespace refcif;
  platform::start();
  const CommandLine command = parse_command_line(platform::arguments(argc, argv));
  const std::uint32_t status =
      run_command(command, platform::is_terminal(platform::standard_input()),
                  platform::is_terminal(platform::standard_error()));
  return platform::exit_code(status);
}
