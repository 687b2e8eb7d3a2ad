// The whole program on files in memory (or in a scratch folder where it needs the system's):
// the command line and REFCIF_OPTIONS made from a fixed block of option bytes at the front of
// the input, the dialogue and the overwrite questions answered from memory console input, a batch
// of up to three NAMEs whose inputs the rest of the bytes hold (harness/scenario.hpp). Each run
// takes the fast paths; the plain ones are the paths target's.
//
// Checked (harness/content_checks.hpp): the options as parsed; each NAME converted, kept,
// refused or never reached as the files before it and the answers say; the status; the console's
// prompts and formula echo; no file written but those asked for, every kept one unchanged; each
// .cif well-formed and read back by gemmi's CIF parser, its blocks, names, titles, formulas,
// cell numbers and volumes, space groups and atom rows against the harness's own reading of the
// input, and with -x the operations against gemmi's tables; each .err against the formula
// parser's entries; the table of blocks; the summary lines; no descriptor left open.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.hpp"
#include "harness/content_checks.hpp"
#include "harness/scenario.hpp"
#include "harness/scenario_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refcif::fuzz;
  const int free_descriptor = lowest_free_descriptor();
  const Scenario scenario = read_scenario(data, size);
  const ScenarioRun run = run_scenario(scenario, refcif::Paths::fast);
  if (const char* show = std::getenv("REFCIF_FUZZ_SHOW")) {
    if (std::string_view(show) == "1") {
      std::fputs(describe(run).c_str(), stderr);
    } else {
      keep_files(run, show);
    }
  }
  check_scenario_run(scenario, run);
  check(lowest_free_descriptor() == free_descriptor, "a descriptor was opened");
  return 0;
}
