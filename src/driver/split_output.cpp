#include "driver/split_output.hpp"

#include "platform/platform.hpp"

namespace refcif {

void remove_cif_files(const std::string& folder) {
  for (const std::string& name : platform::directory_files(folder, ".cif")) {
    // A file that cannot be removed is left: its block's new file, of the same name, then
    // reports the failure, or another name leaves it beside the new files.
    platform::remove_file(folder + '/' + name);
  }
}

bool make_split_folder(const std::string& folder) { return platform::make_directory(folder); }

}  // namespace refcif
