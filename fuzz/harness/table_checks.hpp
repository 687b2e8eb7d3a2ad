// A row of the -t table against the harness's reading of the block's input and what its CIF
// was read back to hold: the place, line and name, the texts as the CIF writes them in UTF-8,
// the parsed formula, the cell numbers and volume as their lines show them, with -x the setting,
// Z and the sites' content, the counts, the status and its reason, the input and with -s the
// block's file.
#pragma once

#include <string>
#include <vector>

#include "harness/block_checks.hpp"
#include "harness/ref_model.hpp"

namespace refcif::fuzz {

// The header row, with -s its last column too.
std::string table_header(bool split);

struct TableRowPlace {
  std::size_t index = 0;              // of the block in the model, from 0
  std::string input;                  // as given to the program
  bool file_column = false;           // with -s, for every input
  std::string split_folder;           // with -s, as given, for an input that is split; else empty
  const BlockFacts* facts = nullptr;  // none when the CIF was not read back
};

void check_table_row(const std::vector<std::string>& fields, const ModelBlock& block,
                     const BlockOptions& options, const TableRowPlace& place,
                     const std::string& at);

}  // namespace refcif::fuzz
