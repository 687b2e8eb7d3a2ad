// The blanks that fill an atom row to its 80 columns, put in without a call for a few bytes.
#pragma once

#include <cstddef>
#include <cstring>

#include "driver/atom_row.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace refcif {

// Blanks the bytes of an 80-byte row from `from` on; the bytes before stay as they are.
inline void blank_row_from(char* row, std::size_t from) {
  static_assert(ATOM_ROW_MIN_LENGTH == 80);
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i limit = _mm_set1_epi8(static_cast<char>(from));
  __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (unsigned k = 0; k < 5; ++k) {
    auto* place = reinterpret_cast<__m128i*>(row + 16 * k);
    const __m128i kept = _mm_cmplt_epi8(index, limit);
    const __m128i bytes = _mm_loadu_si128(place);
    _mm_storeu_si128(place,
                     _mm_or_si128(_mm_and_si128(kept, bytes), _mm_andnot_si128(kept, blanks)));
    index = _mm_add_epi8(index, _mm_set1_epi8(16));
  }
#else
  std::memset(row + from, ' ', ATOM_ROW_MIN_LENGTH - from);
#endif
}

}  // namespace refcif
