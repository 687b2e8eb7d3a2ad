#include "common/fast_paths.hpp"

#include <string_view>

namespace refcif {

Paths paths_asked(const char* value) {
  return value != nullptr && std::string_view(value) == "1" ? Paths::plain : Paths::fast;
}

}  // namespace refcif
