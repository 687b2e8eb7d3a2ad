// The frame of a run: the console dialogue, the three files, the block cycle and the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/fixed_text.hpp"
#include "records/exit_status.hpp"
#include "records/record_format.hpp"
#include "records/text_unit.hpp"
#include "rows/atom_line_copy.hpp"
#include "rows/displacement_column.hpp"
#include "run/block_label.hpp"
#include "run/block_table.hpp"
#include "run/input_messages.hpp"
#include "run/ref_block_reader.hpp"
#include "run/silent_cells.hpp"
#include "symmetry/block_symmetry.hpp"

namespace refcif {

inline constexpr int INPUT_UNIT = 25;
inline constexpr int DIAGNOSTICS_UNIT = 26;
inline constexpr int OUTPUT_UNIT = 27;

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
};

struct RunSummary {
  bool converted = false;  // the block cycle reached the end of the input
  std::uint64_t blocks_converted = 0;
  std::uint64_t blocks_read = 0;    // blocks whose title was read
  std::uint64_t blocks_failed = 0;  // blocks with a report about their input
  std::uint64_t warnings = 0;
  // The console input ended at the overwrite question of a NAME: no later NAME can be asked.
  bool console_input_ended = false;
};

// The longest base name kept from the console line: longer than any path the system can open.
inline constexpr std::size_t BASE_NAME_CAPACITY = 32768;

// One run: the dialogue or a given name, the three files, the block cycle and the end. Its five
// units hold a 64 KiB read buffer each, so a run lives on the heap (std::make_unique), not on
// the stack.
class ConversionRun {
 public:
  ConversionRun();

  // The whole run; returns its status: RUN_OK, RUN_WITH_WARNINGS, or the status of the first
  // report about a failure, the one that ended the run or one it went on after. Every unit is
  // closed on return.
  std::uint32_t run(const RunRequest& request = {});

  // What the run did, for the batch's summary line and its end.
  const RunSummary& summary() const { return summary_; }
  const std::string& input_name() const { return input_name_; }
  const std::string& output_name() const { return output_name_; }
  // Whether a file unit is still connected (never after run() has returned).
  bool files_connected() const {
    return input_.connected || output_.connected || diagnostics_.connected;
  }

 private:
  // False when the run is to end without converting (the answer N at the overwrite question).
  bool set_up(const RunRequest& request);
  bool may_replace_output(const RunRequest& request);
  // A prompt and the answer typed; the end of the console input ends the run with its report.
  template <std::size_t N>
  void ask_console(const RunRequest& request, const RecordFormat& prompt, FixedText<N>& answer);
  void convert_blocks(const RunRequest& request);
  void close_all();
  // The report line about the input of the block being converted, which fails the block.
  void report_input(IoError error);
  // The report and location line for a line that the file did not give, then the end of the run.
  [[noreturn]] void end_at_line(ReadStatus status, InputPlace place);
  BlockInFile block_in_file() const;
  void note_failure(std::uint32_t status);
  // With explicit_symmetry, the displacement column of the block whose atom lines come next:
  // the run's, or the one the block's values decide, read in a first pass over them.
  Displacement choose_displacement(const RunRequest& request);
  // The warnings about one atom line as it was written.
  void check_atom_line(const AtomLineResult& copied);
  // The warnings about a title, formula or space-group line as it was written.
  void check_text(const DecodedText& decoded, TextReading reading, std::string_view what);
  // A line of the input read as Windows-1252 (`line` its number): the first is remembered for
  // the one warning of the file, given at the end of the run; the others are counted.
  void note_reading(TextReading reading, const DecodedText& decoded, std::uint64_t line);
  // Control characters written as U+FFFD, or as "?" with --ascii, in the text of `what`.
  void check_decoded(const DecodedText& decoded, std::string_view what, InputLocation where);

  // The run's state, kept from start to end.
  TextUnit console_input_{CONSOLE_INPUT_UNIT};
  TextUnit console_output_{CONSOLE_OUTPUT_UNIT};
  TextUnit input_{INPUT_UNIT};
  TextUnit diagnostics_{DIAGNOSTICS_UNIT};
  TextUnit output_{OUTPUT_UNIT};
  std::string input_name_;
  std::string output_name_;
  std::string diagnostics_name_;
  std::int64_t block_number_ = 0;
  std::uint32_t status_ = RUN_OK;
  RunSummary summary_;
  InputMessages messages_{input_};
  TextCoding coding_ = TextCoding::utf8;
  std::uint64_t first_legacy_line_ = 0;  // the first line read as Windows-1252, 0 for none
  std::uint64_t later_legacy_lines_ = 0;
  BlockLabel first_legacy_label_;
  // Only used with explicit_symmetry; it keeps the symbols and operations met (about 14 KB).
  BlockSymmetry symmetry_{messages_};
  Displacement column_ = Displacement::none;  // of the block being converted
  bool input_rereadable_ = false;             // a first pass over a block may be read again
  bool split_ = false;                        // one file per block, in the folder output_name_
  std::string name_base_;                     // of the unique block names
  BlockNaming naming_;                        // name_base_ with unique names

  // Scratch: the answers typed at the console, and the block being converted, reused from block
  // to block.
  FixedText<BASE_NAME_CAPACITY> base_name_;
  FixedText<LINE_LENGTH> overwrite_answer_;
  RefBlock block_;
  CellNumbers cell_numbers_;
  CellSources cell_sources_;  // the block that gave each cell number, for the kept ones' warnings
  LineText atom_line_;        // the lines skipped after a refused cell number
  AtomLineCopier atom_lines_;
  BlockLabel block_label_;  // the block's name after "data_", which every message gives
};

}  // namespace refcif
