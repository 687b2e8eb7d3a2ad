#include "records/split_output.hpp"

#include "platform/platform.hpp"
#include "records/fatal_report.hpp"

namespace refcif {

void remove_cif_files(const std::string& folder) {
  for (const std::string& name : platform::directory_files(folder, ".cif")) {
    // A file that cannot be removed is left: its block's new file, of the same name, then
    // reports the failure, or another name leaves it beside the new files.
    platform::remove_file(folder + '/' + name);
  }
}

void make_split_folder(const std::string& folder, TextUnit& output) {
  if (platform::make_directory(folder)) return;
  output.path = platform::full_path(folder);
  fatal_report(IoError::open_failure, output, platform::failure_reason());
}

void close_and_remove(TextUnit& unit) {
  close(unit);
  platform::remove_file(unit.path);
}

}  // namespace refcif
