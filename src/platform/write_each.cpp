// The held records' writes: one write_all per record, on either system's layer.
#include "platform/platform.hpp"

namespace refcif::platform {

std::size_t write_each(Handle handle, const char* bytes, std::size_t first,
                       const std::uint32_t* ends, std::size_t count) {
  std::size_t start = first;
  for (std::size_t i = 0; i < count; ++i) {
    if (!write_all(handle, bytes + start, ends[i] - start)) return i;
    start = ends[i];
  }
  return count;
}

}  // namespace refcif::platform
