// A scenario carried out: its files made in memory, or in a scratch folder for what needs the
// system's files (-B's collecting, the folder of -s, a write refused by /dev/full); the command
// line and REFCIF_OPTIONS put together from its options; the console input, the terminals and
// the environment set; then the command-line layer's own parse and conversions, and what they
// leave behind. Names are given relative to the harness's folder throughout.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "common/fast_paths.hpp"
#include "harness/scenario.hpp"
#include "harness/terminal_screen.hpp"

namespace refcif::fuzz {

// One conversion of the batch, or the dialogue's one, as the harness set it up.
struct NameRun {
  std::string base;   // the base name, "a": the NAME's, or the dialogue's typed one
  std::string input;  // the input file: "a.ref", "a.REF", or the default input
  bool default_files = false;
  std::string output;           // the .cif, or the folder with -s
  std::string diagnostics;      // the .err
  std::size_t input_index = 0;  // the scenario's input it reads
  bool input_present = true;
  // A folder of the name given stands there (a stale folder of -s named "a.REF"): the name is
  // taken for the input itself, which cannot be read.
  bool input_is_folder = false;
};

// The options the run took, as the command-line layer parsed them, with its texts kept.
struct TakenOptions {
  CommandAction action = CommandAction::convert;
  CommandLine switches;  // the switches only: its texts are the ones below
  std::vector<std::string> names;
  std::string table;
  std::string output_dir;
};

struct ScenarioRun {
  std::string prefix;  // before every name the program is given: the scratch folder, or none
  std::vector<NameRun> runs;
  std::vector<std::string> planned_names;  // the NAMEs given on the command line
  std::string table;                       // the -t file asked for, empty for none
  std::string output_dir;                  // the -o folder asked for, empty for none
  std::string console_input;
  std::map<std::string, std::string> files_before;
  std::set<std::string> options_in_variable;  // the long names of the options put there
  TakenOptions taken;
  // Whether the conversions ran: not when the parse refused the command line, nor when option
  // text made it ask for other NAMEs or files than the harness set up (or -s with the files in
  // memory), which could reach files outside the harness's folder.
  bool ran = false;
  std::uint32_t status = 0;
  std::string console_output;
  std::string errors;
  Screen screen;                                   // what the error stream leaves on a terminal
  std::map<std::string, std::string> files_after;  // every file, inputs too
};

ScenarioRun run_scenario(const Scenario& scenario, Paths paths);

// The run in words and bytes, for a person replaying an input (REFCIF_FUZZ_SHOW=1).
std::string describe(const ScenarioRun& run);
// The files before and after the run, the console and the error stream, written into `folder`
// (REFCIF_FUZZ_SHOW=FOLDER) as before/NAME, after/NAME, console and errors.
void keep_files(const ScenarioRun& run, const std::string& folder);

// The bytes a stale output holds before the run.
inline constexpr const char* STALE_BYTES = "stale\r\n";

}  // namespace refcif::fuzz
