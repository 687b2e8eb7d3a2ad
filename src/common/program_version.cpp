#include "common/program_version.hpp"

// The build gives the project's version (src/CMakeLists.txt).
#ifndef REFCIF_VERSION
#define REFCIF_VERSION "unknown"
#endif

namespace refcif {

std::string_view program_version() { return "refcif " REFCIF_VERSION; }

}  // namespace refcif
