#include "records/memory_files.hpp"

namespace refcif {
namespace {

MemoryFiles* in_use = nullptr;

}  // namespace

MemoryFile* MemoryFiles::find(std::string_view name) {
  for (MemoryFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

void use_memory_files(MemoryFiles* files) { in_use = files; }

MemoryFiles* memory_files() { return in_use; }

MemoryFiles* memory_named_files() {
  return in_use != nullptr && !in_use->system_files ? in_use : nullptr;
}

}  // namespace refcif
