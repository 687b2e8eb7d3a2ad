// The frame of a run: the console dialogue, the three files, the block cycle and the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/fixed_text.hpp"
#include "driver/block_label.hpp"
#include "driver/ref_block_reader.hpp"
#include "records/text_unit.hpp"

namespace refcif {

inline constexpr std::int64_t BLOCK_NUMBER_BASE = 7000000;
inline constexpr int INPUT_UNIT = 25;
inline constexpr int DIAGNOSTICS_UNIT = 26;
inline constexpr int OUTPUT_UNIT = 27;

// Run statuses besides the file layer's fatal ones.
inline constexpr std::uint32_t RUN_OK = 0;
inline constexpr std::uint32_t RUN_NOT_REPLACED = 1;
inline constexpr std::uint32_t RUN_NO_REAL_VOLUME = 3;

// What to do when the output file exists already.
enum class OverwritePolicy {
  ask,      // the overwrite question at the console
  replace,  // replace without asking
  keep,     // skip this input, which is no failure
  refuse,   // a one-line message and RUN_NOT_REPLACED: nobody is there to answer the question
};

struct RunRequest {
  // The base name, or none for the dialogue's name prompt.
  std::optional<std::string_view> base_name;
  OverwritePolicy overwrite = OverwritePolicy::ask;
  bool quiet = false;  // the formula echo to the diagnostics file only
  // A progress line on the error stream (a terminal), with the input's place among the NAMEs.
  bool progress = false;
  std::size_t place = 1, count = 1;
  // An open overwrite question is on the terminal when the console input ends.
  bool console_output_is_terminal = false;
};

// The longest base name kept from the console line: longer than any path the system can open.
inline constexpr std::size_t BASE_NAME_CAPACITY = 32768;

struct ConversionRun {
  ConversionRun();

  // The whole run; returns its status: RUN_OK, RUN_NO_REAL_VOLUME, or the status of the fatal
  // report that ended it. Every unit is closed on return.
  std::uint32_t run(const RunRequest& request = {});

  TextUnit console_input{CONSOLE_INPUT_UNIT};
  TextUnit console_output{CONSOLE_OUTPUT_UNIT};
  TextUnit input{INPUT_UNIT};
  TextUnit diagnostics{DIAGNOSTICS_UNIT};
  TextUnit output{OUTPUT_UNIT};

  FixedText<BASE_NAME_CAPACITY> base_name;
  std::string input_name;
  std::string output_name;
  std::string diagnostics_name;
  bool output_exists = false;
  FixedText<4> overwrite_answer;
  std::int64_t block_number = 0;
  std::uint32_t status = RUN_OK;
  // For the batch: the block cycle reached the end of the input, its blocks and warnings, and
  // whether the console input ended at the overwrite question of a NAME.
  bool converted = false;
  std::uint64_t blocks_converted = 0, warnings = 0;
  bool console_input_ended = false;

  // The block being converted; reused from block to block.
  RefBlock block;
  FixedText<LINE_LENGTH> atom_line;
  BlockLabel block_label;

 private:
  // False when the run is to end without converting (the answer N at the overwrite question).
  bool set_up(const RunRequest& request);
  bool may_replace_output(const RunRequest& request);
  void convert_blocks(const RunRequest& request);
  void close_all();
};

}  // namespace refcif
