// One conversion's output, read back by gemmi, against the harness's reading of its input: the
// data blocks and their names, each block's title, formula, cell numbers, volume and space group
// as the writer must give them, its atom rows value by value, and with -x the operations, the
// element column and the displacement column; and the formula echo the .err must hold, made from
// the formula parser's entries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/cif_reading.hpp"
#include "harness/ref_model.hpp"

namespace refcif::fuzz {

struct BlockOptions {
  bool explicit_symmetry = false;
  char displacement = '\0';
  bool unique_names = false;
  std::string name_base;  // of --unique-names
  bool split = false;     // one block a file; a refused block has none
};

// What a block's CIF, read back, says beside what its table row says, with -x: the setting's
// name and number, Z, and the sites' content of the cell as the harness adds it up from the atom
// rows (where it can tell the counts the program takes).
struct BlockFacts {
  bool read = false;
  std::string setting;
  std::string number;
  std::string z;
  bool sites_known = false;
  std::string sites_formula;
};

// The block name of the block at `place` (from 1).
std::string block_name(const BlockOptions& options, std::size_t place);

// Checks the blocks the output holds against the model's; `where` names the output in messages.
// With -s, `blocks` holds the one block of each file, in the order of the places. `warnings`:
// the lines of the error stream about the output's input. `facts` gets one entry a block of the
// model.
void check_blocks(const ModelInput& model, const std::vector<const CifBlock*>& blocks,
                  const BlockOptions& options, const std::vector<std::string_view>& warnings,
                  const std::string& where, std::vector<BlockFacts>& facts);

// Whether an atom row of the model holds a field that no one-line quoting makes every reader end
// where it ends (gemmi ends a quoted value at its delimiter followed by "#"): one of the first
// eight fields holding both an apostrophe and a double quote followed by "#", or one too long for
// the row writer to look at first (quoted with apostrophes) holding an apostrophe followed by
// "#". gemmi cannot read such an output, whose atom loop it reads short of values.
bool has_unquotable_field(const ModelInput& model);

// The records the formula echo writes for the model's blocks whose formula line was read.
std::string expected_echo(const ModelInput& model);

// The name of the file of the block at `place` with -s: the place in six digits, the title's
// ASCII letters, digits, "-" and "." with each other run as one "_", at most 40 bytes, cut at a
// "_" rather than inside a word. None for a title beyond ASCII, whose letters are folded.
std::optional<std::string> split_name(std::size_t place, std::string_view title);

}  // namespace refcif::fuzz
