// Files in memory in place of the system's, for tests and fuzzing: while a set is in use, every
// file is looked up among them by its name as given (blanks around it removed), the console reads
// and writes bytes of the set, and the error stream's lines are appended to it. Reads and writes
// take the same ways through the units and their record sinks as for files. A set may leave the
// named files to the system and hold the console and the error stream alone.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace refcif {

struct MemoryFile {
  std::string name;
  std::string bytes;
};

struct MemoryFiles {
  std::deque<MemoryFile> files;      // a file written under a new name is added
  std::vector<std::string> folders;  // the folders that stand, by name as given (-o)
  std::string console_input;
  // The bytes of console_input read by console units closed since: a unit connected next reads
  // on from there, as from a terminal, which gives each line once.
  std::size_t console_taken = 0;
  std::string console_output;
  std::string errors;  // the error stream
  // Called after each write to the error stream with `written_context`, for a harness that looks
  // at what an interrupt would do at that moment; none when null.
  void (*error_written)(void* context) = nullptr;
  void* written_context = nullptr;
  // The named files are the system's (for what needs real files: -B's collecting, the folder of
  // -s); the console and the error stream stay in the set.
  bool system_files = false;

  MemoryFile* find(std::string_view name);
};

// Puts a set in use, or (nullptr) the system's files again. The set must outlive its use.
void use_memory_files(MemoryFiles* files);
MemoryFiles* memory_files();
// The set in use when the named files are in it too, else nullptr.
MemoryFiles* memory_named_files();

}  // namespace refcif
