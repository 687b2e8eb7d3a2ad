// What a run is asked to do (the command line's options for one NAME), whom it tells of its
// blocks as it converts, and what it did.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace refcif {

class BlockTable;
struct SymmetryKept;
struct TextUnit;

// What to do when the output file exists already.
enum class OverwritePolicy {
  ask,      // the overwrite question at the console
  replace,  // replace without asking
  keep,     // skip this input, which is no failure
  refuse,   // a one-line message and RUN_NOT_REPLACED: nobody is there to answer the question
};

// What the run tells the one who drives it while it converts (the command line's progress line).
class RunObserver {
 public:
  // The blocks of `input`, named `input_name`, are about to be converted; both stay until the run
  // ends.
  virtual void converting(std::string_view input_name, const TextUnit& input) = 0;
  virtual void block_done() = 0;

 protected:
  ~RunObserver() = default;
};

struct RunRequest {
  // The base name, or none for the dialogue's name prompt.
  std::optional<std::string_view> base_name;
  // The extension of the input given with a base name: ".REF" for a NAME given as UP.REF.
  std::string_view input_suffix = ".ref";
  OverwritePolicy overwrite = OverwritePolicy::ask;
  bool quiet = false;  // the formula echo to the diagnostics file only
  // An open overwrite question is on the terminal when the console input ends.
  bool console_output_is_terminal = false;
  // After a refused cell number (report 59 or 64) and its location line, the rest of the block is
  // skipped and the next one converted; a line at the end counts the failed blocks.
  bool keep_going = false;
  // Every text from the input written in ASCII, characters beyond it as CIF codes or "?".
  bool ascii = false;
  // Each block also gets its setting, number, Hall symbol and operations, and each atom line its
  // element; the atom lines are checked against the setting.
  bool explicit_symmetry = false;
  // A row for every block of the input in the table of blocks (--table), when there is one.
  BlockTable* table = nullptr;
  // With explicit_symmetry: the displacement column for every block ('U' or 'B'), or '\0' for
  // each block to decide by its own values.
  char displacement = '\0';
  // One CIF file per block in a folder named after the .cif (see split_output.hpp).
  bool split = false;
  // Block names data_BASE_N instead of data_new7000000 + N (see block_label.hpp).
  bool unique_names = false;
  // The folder the outputs are written in; empty: beside the input.
  std::string_view output_dir;
  // Told of the blocks as they are converted; none for nobody.
  RunObserver* observer = nullptr;
  // The records of regular files collected and written in large writes (-B).
  bool buffered = false;
  // With explicit_symmetry: the symbols looked up and the operations built, kept from run to run
  // by whoever makes the runs (run/kept_symmetry.hpp); none for the run's own.
  SymmetryKept* kept_symmetry = nullptr;
};

struct RunSummary {
  bool converted = false;  // the block cycle reached the end of the input
  std::uint64_t blocks_converted = 0;
  std::uint64_t blocks_complete = 0;  // converted and written to their last line
  std::uint64_t blocks_read = 0;      // blocks whose title was read
  std::uint64_t blocks_failed = 0;    // blocks with a report about their input
  std::uint64_t warnings = 0;
  // The console input ended at the overwrite question of a NAME: no later NAME can be asked.
  bool console_input_ended = false;
  // The run ended with a refused write to this unit (0 for none).
  int refused_unit = 0;
};

}  // namespace refcif
