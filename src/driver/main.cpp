/*
 * Starts the platform layer, then turns the result of one conversion run into the exit code.
 */
#include <memory>

#include "driver/conversion_run.hpp"
#include "records/platform.hpp"

int main() {
  refcif::platform::start();
  const auto run = std::make_unique<refcif::ConversionRun>();
  return refcif::platform::exit_code(run->run());
}
