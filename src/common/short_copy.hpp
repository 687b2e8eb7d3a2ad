// Copies of a few bytes, as records and fields are: for up to 64 bytes two overlapping moves of
// a fixed size (1, 2, 4, 8, 16 or 32 bytes), which the compiler makes as register moves, in
// place of a call of the library's copy, whose call and choice of method cost more than such a
// copy itself: the library's copy had 8 % of the samples of a run of the real structures with -B
// (bench/README.md, "Where the time went, eighth round").
#pragma once

#include <cstddef>
#include <cstring>

namespace refcif {

inline void copy_short(char* to, const char* from, std::size_t count) {
  if (count > 64) {
    std::memcpy(to, from, count);
  } else if (count >= 32) {
    std::memcpy(to, from, 32);
    std::memcpy(to + count - 32, from + count - 32, 32);
  } else if (count >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + count - 2, from + count - 2, 2);
  } else if (count == 1) {
    *to = *from;
  }
}

}  // namespace refcif
