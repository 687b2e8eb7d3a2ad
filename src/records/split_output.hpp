// With -s, the folder that holds one CIF file per block: made when missing, and emptied of the
// .cif files a run before wrote there when it is to be replaced.
#pragma once

#include <string>

#include "records/text_unit.hpp"

namespace refcif {

// Removes the .cif files in `folder` (nothing else: other files and folders stay).
void remove_cif_files(const std::string& folder);

// Makes the folder when it is missing. When it cannot be made or is a file, the open report
// of `output` names the folder with the system's reason, and the run ends.
void make_split_folder(const std::string& folder, TextUnit& output);

// Closes a block's file and removes it (a block given up with -k leaves no file).
void close_and_remove(TextUnit& unit);

}  // namespace refcif
