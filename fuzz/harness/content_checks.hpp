// What a scenario's run must have left, checked against the scenario and the harness's own
// reading of its inputs: the options as parsed; for each NAME whether it was converted, kept,
// refused or never reached, by the files that stood before it and the answers typed; the status;
// the prompts and formula echo on the console; that no file was written but those asked for and
// that every kept file is unchanged; each .cif and .err against the input; the table of blocks;
// the summary lines and what stays on the terminal. A problem ends the fuzz run (fuzz::fail).
#pragma once

#include "harness/scenario.hpp"
#include "harness/scenario_run.hpp"

namespace refcif::fuzz {

void check_scenario_run(const Scenario& scenario, const ScenarioRun& run);

}  // namespace refcif::fuzz
