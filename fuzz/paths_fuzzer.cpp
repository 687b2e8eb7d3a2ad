// The fast paths against the plain ones (REFCIF_PLAIN_PATHS=1): each input is a scenario of the
// conversion target (harness/scenario.hpp), run once with the plain paths and once with the
// fast ones, which must leave the same status, console, files and terminal lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "harness/scenario.hpp"
#include "harness/scenario_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refcif::fuzz;
  const Scenario scenario = read_scenario(data, size);
  const ScenarioRun plain = run_scenario(scenario, refcif::Paths::plain);
  const ScenarioRun fast = run_scenario(scenario, refcif::Paths::fast);
  check(plain.status == fast.status, "the plain paths end the run with another status");
  check(plain.console_output == fast.console_output, "the plain paths write another console");
  if (plain.files_after != fast.files_after) {
    for (const auto& [name, bytes] : fast.files_after) {
      const auto other = plain.files_after.find(name);
      if (other == plain.files_after.end() || other->second != bytes) {
        fail("the plain paths write another " + name);
      }
    }
    fail("the plain paths write a file the fast ones do not");
  }
  // What stays on a terminal: a progress line may be drawn once more in a slower run.
  check(plain.screen.text == fast.screen.text && plain.screen.ends == fast.screen.ends &&
            plain.screen.current == fast.screen.current,
        "the plain paths write other messages");
  return 0;
}
