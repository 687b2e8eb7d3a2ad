// The block cycle: each block of the input in turn, through named steps. Its head is read into
// a plain struct (block_head.hpp) and written as it is read; its atom lines stream through the one
// row form; --explicit is one object the steps call at fixed points.
#pragma once

#include <cstdint>
#include <string_view>

#include "cif/cif_block_writer.hpp"
#include "common/line_text.hpp"
#include "records/exit_status.hpp"
#include "records/text_unit.hpp"
#include "rows/atom_line_copy.hpp"
#include "run/block_head.hpp"
#include "run/block_label.hpp"
#include "run/block_table.hpp"
#include "run/explicit_checks.hpp"
#include "run/input_messages.hpp"
#include "run/ref_block_reader.hpp"
#include "run/run_request.hpp"
#include "run/silent_cells.hpp"
#include "run/slip_checks.hpp"
#include "run/text_checks.hpp"

namespace refcif {

// What a run gives its block cycle besides the request.
struct CycleStart {
  std::string_view input_name;    // as given: for the table and the comment of a refused block
  std::string_view split_folder;  // with -s, the folder of the blocks' files; else empty
  BlockNaming naming;
};

class BlockCycle final : CopiedRows {
 public:
  // The run's units: the formula echo goes to `console` and `diagnostics`, the CIF to `output`.
  BlockCycle(TextUnit& console, TextUnit& input, TextUnit& diagnostics, TextUnit& output,
             InputMessages& messages);

  // Every block of the input, numbered from BLOCK_NUMBER_BASE + 1, to its end. A report about a
  // block ends the run (RunEnd), or with -k fails only that block; `summary` counts the blocks.
  void convert(const RunRequest& request, const CycleStart& start, RunSummary& summary);
  // The status of the first report the cycle went on after (-k); RUN_OK for none.
  std::uint32_t first_failure() const { return first_failure_; }
  // The warnings given once for the run, at its end, however it ended.
  void finish_run() { texts_.finish_run(); }

 private:
  // The steps of a block, in their order.
  bool begin_block();  // false at the end of the input
  void read_formula();
  bool read_cell();  // false for a block given up after a refused cell number (-k)
  void write_cell();
  void read_space_group();
  LineOutcome write_atom_lines();  // how the block ended: a blank line or the end of the input
  void finish_block(LineOutcome end);
  LineOutcome give_up_block();  // the rest of a block refused with -k

  void row_copied(const AtomLineResult& copied) override;
  void check_text(const DecodedText& decoded, TextReading reading, std::string_view what);
  // The report about the block's input and the line that says where it stopped.
  [[noreturn]] void end_at_line(ReadStatus status, InputPlace place);
  BlockInFile block_in_file() const;
  // The warnings printed for the block so far, with those given for it at the end of the run.
  std::uint64_t block_warnings() const;
  // The block's row in the table of blocks, when there is one.
  void write_table_row(BlockOutcome outcome, const SymmetryLines& lines, std::uint64_t atom_lines);

  TextUnit& console_;
  TextUnit& input_;
  TextUnit& diagnostics_;
  TextUnit& output_;
  InputMessages& messages_;
  RefBlockReader reader_{input_};
  CifBlockWriter writer_{output_};
  TextChecks texts_{messages_};
  SlipChecks slips_{messages_};
  ExplicitChecks explicit_{messages_};

  const RunRequest* request_ = nullptr;  // the run's, as are start_ and summary_
  CycleStart start_;
  RunSummary* summary_ = nullptr;
  std::uint32_t first_failure_ = RUN_OK;

  // The block being converted, and scratch reused from block to block.
  BlockHead head_;
  std::string_view label_;    // head_.label without its trailing blanks
  CellSources cell_sources_;  // the block that gave each cell number, for the kept ones' warnings
  LineText skipped_line_;     // the lines skipped after a refused cell number
  AtomLineCopier atom_lines_;
};

}  // namespace refcif
