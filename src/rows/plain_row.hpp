// The row of a plain atom line (printable ASCII, eight fields that all stand bare), the one form
// that every route writing such a row takes: the line blank-filled to 80 columns, or with a
// ninth value the line up to the end of its eighth field, a blank, the value; then the line end.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "cif/atom_loop.hpp"
#include "common/line_end.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace refcif {

// A value for each column of the loop's header.
inline constexpr std::size_t ATOM_ROW_VALUES = ATOM_SITE_VALUES;
inline constexpr std::size_t ATOM_ROW_MIN_LENGTH = 80;

// Blanks the bytes of an 80-byte row from `from` on; the bytes before stay as they are. Put in
// without a call for a few bytes.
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

// The line as its row holds it: past the 80th column, without the trailing blanks, which were
// never written.
std::string_view plain_row_line(std::string_view line);

// The row of a plain line with its line end into `out`, and its size. `readable`: the bytes from
// the line's start that may be read; with 80 or more a short line is copied 80 bytes at once and
// blanked past its end (`out` then has room for 80 bytes and the line end at least).
std::size_t write_plain_row(std::string_view line, char* out, std::size_t readable = 0);
// With a ninth value: the line without its trailing blanks and tabs (up to the end of its eighth
// field), a blank, the value, the line end.
std::size_t write_plain_row(std::string_view line, std::string_view ninth, char* out);

}  // namespace refcif
