// The program's name and version, as --version prints them and the CIF's audit line names its
// maker. The version comes from one place, the project's VERSION in CMakeLists.txt.
#pragma once

#include <string_view>

namespace refcif {

// "refcif 1.0.0".
std::string_view program_version();

}  // namespace refcif
