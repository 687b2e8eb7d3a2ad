#include "driver/atom_line_scan.hpp"

#include <bit>
#include <cstring>

#include "driver/atom_row.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REFCIF_SSE2 1
#endif

namespace refcif {

ByteMasks classify_64_bytes_one_by_one(const char* bytes) {
  ByteMasks masks;
  for (unsigned i = 0; i < 64; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (byte == ' ' || byte == '\t') masks.separators |= bit;
    if ((byte < 0x20 && byte != '\t') || byte >= 0x7F) masks.not_plain |= bit;
    if (NOT_FIRST.find(static_cast<char>(byte)) != NOT_FIRST.npos) masks.not_first |= bit;
    if ((bare_byte_class(static_cast<char>(byte)) & RESERVED_FIRST) != 0)
      masks.reserved_first |= bit;
  }
  return masks;
}

namespace {

#ifdef REFCIF_SSE2
// Bit i set where byte i of the 16 equals `value`.
inline __m128i equal(__m128i bytes, char value) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value));
}
inline std::uint64_t bits(__m128i flags, unsigned k) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(flags))} << (16 * k);
}
#endif

inline ByteMasks classify(const char* bytes) {
#ifdef REFCIF_SSE2
  static_assert(NOT_FIRST == "#'\";_$[]{", "the comparisons below follow NOT_FIRST");
  ByteMasks masks;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    const __m128i is_tab = equal(v, '\t');
    masks.separators |= bits(_mm_or_si128(equal(v, ' '), is_tab), k);
    // Compared as signed bytes, 0x80 to 0xFF are below the blank too.
    const __m128i below_blank = _mm_andnot_si128(is_tab, _mm_cmplt_epi8(v, _mm_set1_epi8(' ')));
    masks.not_plain |= bits(_mm_or_si128(below_blank, equal(v, 0x7F)), k);
    // In lower case (bit 5 set) [ is {, and the reserved words' first letters are one each.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i quotes = _mm_or_si128(_mm_or_si128(equal(v, '\''), equal(v, '"')),
                                        _mm_or_si128(equal(v, '#'), equal(v, ';')));
    const __m128i others = _mm_or_si128(_mm_or_si128(equal(v, '_'), equal(v, '$')),
                                        _mm_or_si128(equal(v, ']'), equal(lower, '{')));
    masks.not_first |= bits(_mm_or_si128(quotes, others), k);
    const __m128i reserved = _mm_or_si128(_mm_or_si128(equal(lower, 'd'), equal(lower, 'l')),
                                          _mm_or_si128(equal(lower, 's'), equal(lower, 'g')));
    masks.reserved_first |= bits(reserved, k);
  }
  return masks;
#else
  return classify_64_bytes_one_by_one(bytes);
#endif
}

}  // namespace

ByteMasks classify_64_bytes(const char* bytes) { return classify(bytes); }

AtomLineScan scan_atom_line(std::string_view line, std::size_t readable_before) {
  AtomLineScan scan;
  std::uint64_t not_plain = 0;
  std::uint64_t bad_starts = 0;
  // Whether the byte before the current block was a separator; the line's start counts as one.
  std::uint64_t separator_before = 1;
  for (std::size_t base = 0; base < line.size(); base += 64) {
    const std::size_t left = line.size() - base;
    const char* block = line.data() + base;
    char tail[64];
    std::size_t past_end = 0;  // bytes of the block after the line's end
    if (left < 64 && base + readable_before >= 64 - left) {
      // The last bytes, read as the end of the 64 that end with the line.
      block = line.data() + line.size() - 64;
      past_end = 64 - left;
    } else if (left < 64) {
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, block, left);
      block = tail;
    }
    ByteMasks masks = classify(block);
    if (past_end != 0) {
      // The bits past the end are blanks, which start no field and are plain.
      masks.separators = (masks.separators >> past_end) | (~std::uint64_t{0} << left);
      masks.not_plain >>= past_end;
      masks.not_first >>= past_end;
      masks.reserved_first >>= past_end;
    }
    not_plain |= masks.not_plain;
    const std::uint64_t starts = ~masks.separators & ((masks.separators << 1) | separator_before);
    separator_before = masks.separators >> 63;
    const std::size_t before = scan.field_count;
    scan.field_count += static_cast<std::size_t>(std::popcount(starts));
    if (before >= ATOM_ROW_VALUES) continue;  // only the first eight fields are examined
    bad_starts |= starts & masks.not_first;
    // Where a reserved word may begin: rare, and matched in full. A reserved prefix holds no
    // blank, so matching it against the rest of the line matches it against the field.
    for (std::uint64_t maybe = starts & masks.reserved_first; maybe != 0; maybe &= maybe - 1) {
      const std::size_t start = base + static_cast<std::size_t>(std::countr_zero(maybe));
      if (begins_reserved(line.substr(start))) bad_starts |= 1;
    }
  }
  scan.plain = not_plain == 0;
  scan.fields_bare = bad_starts == 0;
  return scan;
}

}  // namespace refcif
