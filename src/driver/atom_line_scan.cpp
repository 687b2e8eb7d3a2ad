#include "driver/atom_line_scan.hpp"

#include <bit>
#include <cstring>

#include "driver/atom_row.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REFCIF_SSE2 1
#endif
// With GCC and Clang on x86, a second form for processors with AVX2, chosen when the program runs.
#if defined(REFCIF_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define REFCIF_AVX2 1
#endif

namespace refcif {

ByteMasks classify_64_bytes_one_by_one(const char* bytes) {
  ByteMasks masks;
  for (unsigned i = 0; i < 64; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (byte == ' ' || byte == '\t') masks.separators |= bit;
    if ((byte < 0x20 && byte != '\t') || byte >= 0x7F) masks.not_plain |= bit;
    if (NOT_FIRST.find(static_cast<char>(byte)) != NOT_FIRST.npos || byte == 0x7F)
      masks.not_first |= bit;
    if (byte == '_' || byte == 0x7F) masks.underscores |= bit;
    if (byte == '\n') masks.line_feeds |= bit;
  }
  return masks;
}

namespace {

#ifdef REFCIF_SSE2
inline __m128i equal(__m128i bytes, char value) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value));
}
// Bit i of the result, shifted to the k-th 16 of 64, set where byte i is flagged.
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
    // With bit 5 set, [ reads as { and _ as DEL, which a plain line does not hold.
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i underscore = equal(folded, 0x7F);
    // " # $ are 0x22 to 0x24: a byte less 0x22 that is at most 2.
    const __m128i from_quote = _mm_sub_epi8(v, _mm_set1_epi8('"'));
    const __m128i quote_to_dollar =
        _mm_cmpeq_epi8(_mm_min_epu8(from_quote, _mm_set1_epi8(2)), from_quote);
    const __m128i one = _mm_or_si128(_mm_or_si128(equal(v, '\''), equal(v, ';')),
                                     _mm_or_si128(equal(v, ']'), equal(folded, '{')));
    masks.not_first |= bits(_mm_or_si128(_mm_or_si128(one, quote_to_dollar), underscore), k);
    masks.underscores |= bits(underscore, k);
    masks.line_feeds |= bits(equal(v, '\n'), k);
  }
  return masks;
#else
  return classify_64_bytes_one_by_one(bytes);
#endif
}

#ifdef REFCIF_AVX2
__attribute__((target("avx2"))) inline __m256i equal32(__m256i bytes, char value) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(value));
}
__attribute__((target("avx2"))) inline std::uint64_t bits32(__m256i flags, unsigned k) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags))} << (32 * k);
}

// The same classes as `classify`, 32 bytes at a time.
struct ClassifyAvx2 {
  __attribute__((target("avx2"))) ByteMasks operator()(const char* bytes) const {
    ByteMasks masks;
    for (unsigned k = 0; k < 2; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * k));
      const __m256i is_tab = equal32(v, '\t');
      masks.separators |= bits32(_mm256_or_si256(equal32(v, ' '), is_tab), k);
      const __m256i below_blank =
          _mm256_andnot_si256(is_tab, _mm256_cmpgt_epi8(_mm256_set1_epi8(' '), v));
      masks.not_plain |= bits32(_mm256_or_si256(below_blank, equal32(v, 0x7F)), k);
      const __m256i folded = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
      const __m256i underscore = equal32(folded, 0x7F);
      const __m256i from_quote = _mm256_sub_epi8(v, _mm256_set1_epi8('"'));
      const __m256i quote_to_dollar =
          _mm256_cmpeq_epi8(_mm256_min_epu8(from_quote, _mm256_set1_epi8(2)), from_quote);
      const __m256i one = _mm256_or_si256(_mm256_or_si256(equal32(v, '\''), equal32(v, ';')),
                                          _mm256_or_si256(equal32(v, ']'), equal32(folded, '{')));
      masks.not_first |=
          bits32(_mm256_or_si256(_mm256_or_si256(one, quote_to_dollar), underscore), k);
      masks.underscores |= bits32(underscore, k);
      masks.line_feeds |= bits32(equal32(v, '\n'), k);
    }
    return masks;
  }
};

bool has_avx2() {
  static const bool available =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return available;
}
#endif

struct ClassifyDefault {
  ByteMasks operator()(const char* bytes) const { return classify(bytes); }
};

// The number of bits set, without the library call that std::popcount becomes on processors
// not known to count them.
inline std::size_t bits_set(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ull;
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::size_t>((bits * 0x0101010101010101ull) >> 56);
}

template <typename Classify>
[[gnu::always_inline]] inline AtomLineScan scan_with(std::string_view line,
                                                     std::size_t readable_before,
                                                     Classify classify) {
  AtomLineScan scan;
  std::uint64_t not_plain = 0;
  std::uint64_t bad_starts = 0;
  std::uint64_t underscores = 0;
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
      masks.underscores >>= past_end;
    }
    not_plain |= masks.not_plain;
    underscores |= masks.underscores;
    const std::uint64_t starts = ~masks.separators & ((masks.separators << 1) | separator_before);
    separator_before = masks.separators >> 63;
    if (scan.field_count < ATOM_ROW_VALUES) bad_starts |= starts & masks.not_first;
    scan.field_count += bits_set(starts);
  }
  scan.plain = not_plain == 0;
  scan.fields_bare = bad_starts == 0;
  if (scan.fields_bare && underscores != 0 && scan.field_count == ATOM_ROW_VALUES) {
    // Every reserved word holds an underscore, so only a line with one can begin a field with
    // a reserved word: rare, and then each field is matched in full.
    std::size_t position = 0;
    for (std::string_view field; !(field = next_field(line, position)).empty();) {
      if (begins_reserved(line.substr(static_cast<std::size_t>(field.data() - line.data())))) {
        scan.fields_bare = false;
        break;
      }
    }
  }
  return scan;
}

template <typename Classify>
[[gnu::always_inline]] inline std::size_t find_short_with(const char* bytes, std::size_t size,
                                                          std::size_t readable, ShortLine* lines,
                                                          std::size_t capacity, std::size_t& end,
                                                          Classify classify) {
  std::size_t at = 0;
  std::size_t count = 0;
  while (count < capacity && at < size && readable - at >= ATOM_ROW_MIN_LENGTH) {
    const ByteMasks masks = classify(bytes + at);
    const std::size_t left = size - at;
    // Bytes past those at hand may hold anything, a line feed too.
    const std::uint64_t feeds =
        left < 64 ? masks.line_feeds & ((std::uint64_t{1} << left) - 1) : masks.line_feeds;
    if (feeds == 0) break;
    const auto feed = static_cast<unsigned>(std::countr_zero(feeds));
    unsigned length = feed;
    if (length > 0 && bytes[at + length - 1] == '\r') --length;
    const std::uint64_t inside = (std::uint64_t{1} << length) - 1;
    if (((masks.not_plain | masks.underscores) & inside) != 0) break;
    // Past the line, all separators: its last field ends there.
    const std::uint64_t separators = masks.separators | ~inside;
    const std::uint64_t starts = ~separators & ((separators << 1) | 1);
    if (bits_set(starts) != ATOM_ROW_VALUES || (starts & masks.not_first) != 0) break;
    lines[count++] = {static_cast<std::uint32_t>(at), length};
    at += feed + 1;
  }
  end = at;
  return count;
}

#ifdef REFCIF_AVX2
__attribute__((target("avx2"))) AtomLineScan scan_avx2(std::string_view line,
                                                       std::size_t readable_before) {
  return scan_with(line, readable_before, ClassifyAvx2{});
}

__attribute__((target("avx2,popcnt"))) std::size_t find_short_avx2(
    const char* bytes, std::size_t size, std::size_t readable, ShortLine* lines,
    std::size_t capacity, std::size_t& end) {
  return find_short_with(bytes, size, readable, lines, capacity, end, ClassifyAvx2{});
}
#endif

}  // namespace

ByteMasks classify_64_bytes(const char* bytes) { return classify(bytes); }

ByteMasks classify_64_bytes_avx2(const char* bytes) {
#ifdef REFCIF_AVX2
  if (has_avx2()) return ClassifyAvx2{}(bytes);
#endif
  return classify(bytes);
}

std::size_t find_short_plain_lines(const char* bytes, std::size_t size, std::size_t readable,
                                   ShortLine* lines, std::size_t capacity, std::size_t& end) {
#ifdef REFCIF_AVX2
  if (has_avx2()) return find_short_avx2(bytes, size, readable, lines, capacity, end);
#endif
  return find_short_with(bytes, size, readable, lines, capacity, end, ClassifyDefault{});
}

AtomLineScan scan_atom_line(std::string_view line, std::size_t readable_before) {
#ifdef REFCIF_AVX2
  if (has_avx2()) return scan_avx2(line, readable_before);
#endif
  return scan_with(line, readable_before, ClassifyDefault{});
}

}  // namespace refcif
