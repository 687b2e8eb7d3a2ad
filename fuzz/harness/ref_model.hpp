// The blocks of a "multiple REF" input as the harness reads them, without the program's readers:
// the records, each block's title, formula line, six cell numbers (read by the list rules, each
// number by strtod and stored in single precision), space-group line and atom lines, and where
// the program must end or give up a block with a report.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace refcif::fuzz {

// How far the program gets with a block.
enum class BlockEnd {
  complete,        // its atom lines end at a blank line or the end of the input
  no_formula,      // the input ends where the formula line should be: report 24
  cell_cut,        // the input ends inside the cell numbers: report 24
  cell_refused,    // a cell number refused: report 59 or 64 (with -k the next block follows)
  no_space_group,  // the input ends where the space-group line should be: report 24
};

struct ModelBlock {
  std::string_view title;  // the kept bytes (at most 2000) without trailing blanks, or "unknown"
  std::size_t title_line = 0;
  std::string formula;  // the line's first 80 bytes, blank-filled
  float cell[6] = {};   // after this block's read, with the values it kept from earlier blocks
  BlockEnd end = BlockEnd::complete;
  int refusal = 0;                               // 59 or 64 for cell_refused
  std::string space_group;                       // the first 80 bytes, blank-filled
  std::span<const std::string_view> atom_lines;  // whole, without their line ends
};

// Moved, never copied: its blocks' atom lines look into its own array.
struct ModelInput {
  ModelInput() = default;
  ModelInput(const ModelInput&) = delete;
  ModelInput& operator=(const ModelInput&) = delete;
  ModelInput(ModelInput&&) = default;
  ModelInput& operator=(ModelInput&&) = default;

  std::vector<ModelBlock> blocks;       // each block whose title was read
  std::vector<std::string_view> lines;  // the blocks' atom lines, block after block
  int first_report = 0;          // the number of the first report about the input, 0 for none
  bool ended_by_report = false;  // the run ends at a report, not at the end of the input
  std::size_t refused_blocks() const;
  // Whether the block at `index` was given up and the next one followed (-k): with -s it has no
  // file.
  bool given_up(std::size_t index) const {
    return blocks[index].end == BlockEnd::cell_refused &&
           !(ended_by_report && index + 1 == blocks.size());
  }
};

ModelInput read_model(std::string_view bytes, bool keep_going);

// Blanks and tabs only (or nothing).
bool is_blank_text(std::string_view text);
// Without its trailing blanks (not tabs).
std::string_view without_trailing_blanks(std::string_view text);

}  // namespace refcif::fuzz
