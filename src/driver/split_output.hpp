// With -s, the folder that holds one CIF file per block: made when missing, and emptied of the
// .cif files a run before wrote there when it is to be replaced.
#pragma once

#include <string>

namespace refcif {

// Removes the .cif files in `folder` (nothing else: other files and folders stay).
void remove_cif_files(const std::string& folder);

// Makes the folder when it is missing; false, with the system's reason kept for
// platform::failure_reason, when it cannot be made or is a file.
bool make_split_folder(const std::string& folder);

}  // namespace refcif
