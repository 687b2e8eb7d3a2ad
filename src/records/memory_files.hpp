// Files in memory in place of the system's, for tests and fuzzing: while a set is in use, every
// file is looked up among them by its name as given (blanks around it removed), the console reads
// and writes bytes of the set, and the error stream's lines are appended to it. Reads and writes
// take the same ways through the units and their record sinks as for files.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace refcif {

struct MemoryFile {
  std::string name;
  std::string bytes;
};

struct MemoryFiles {
  std::deque<MemoryFile> files;  // a file written under a new name is added
  std::string console_input;
  std::string console_output;
  std::string errors;  // the error stream

  MemoryFile* find(std::string_view name);
};

// Puts a set in use, or (nullptr) the system's files again. The set must outlive its use.
void use_memory_files(MemoryFiles* files);
MemoryFiles* memory_files();

}  // namespace refcif
