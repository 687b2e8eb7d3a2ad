#include "rows/atom_line_scan.hpp"

#include <bit>
#include <cstring>

#include "cif/bare_values.hpp"
#include "common/ascii_classes.hpp"
#include "common/fast_paths.hpp"
#include "rows/plain_row.hpp"
#include "rows/row_numbers.hpp"
#include "rows/run_byte_classes.hpp"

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

namespace {

ByteMasks classify_fallback(const char* bytes) {
  ByteMasks masks;
  for (unsigned i = 0; i < 64; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (is_blank_or_tab(byte)) masks.separators |= bit;
    if (is_control_byte(byte) || byte >= 0x80) masks.not_plain |= bit;
    if (NOT_FIRST.find(static_cast<char>(byte)) != NOT_FIRST.npos || byte == 0x7F)
      masks.not_first |= bit;
    if (byte == '_' || byte == 0x7F) masks.underscores |= bit;
    if (byte == '\n') masks.line_feeds |= bit;
    if (is_digit(static_cast<char>(byte))) masks.digits |= bit;
    if (byte == '.') masks.points |= bit;
    if (byte == '+' || byte == '-') masks.signs |= bit;
  }
  return masks;
}

// The classes of one block of 64 bytes that a run of short lines is judged by, bit i for byte i.
struct RunBlock {
  std::uint64_t starts = 0;  // field starts: bytes after a separator or a line feed that are none
  // Bytes that spoil a line: those not plain, underscores, and field starts that no bare value
  // may begin with.
  std::uint64_t bad = 0;
  std::uint64_t line_feeds = 0;
  std::uint64_t ends = 0;       // separators and line feeds
  std::uint64_t ends_last = 0;  // 1 when the last byte is a separator or a line feed
};

// `separators` and `line_feeds` end fields; `end_before` says whether the byte before the block
// does (or is the run's start).
inline RunBlock run_block(std::uint64_t separators, std::uint64_t line_feeds,
                          std::uint64_t spoiling, std::uint64_t not_first,
                          std::uint64_t end_before) {
  const std::uint64_t ends = separators | line_feeds;
  RunBlock block;
  block.starts = ~ends & ((ends << 1) | end_before);
  block.bad = spoiling | (block.starts & not_first);
  block.line_feeds = line_feeds;
  block.ends = ends;
  block.ends_last = ends >> 63;
  return block;
}

// The bytes of the commonest numbers among 64, bit i for byte i: digits, points, and points and
// signs.
struct NumberMasks {
  std::uint64_t digits = 0;
  std::uint64_t points = 0;
  std::uint64_t marks = 0;
};

// Whether each value of a line of a run, from its fourth field on, is a number of the commonest
// form (row_numbers.hpp has the rule; this is it for digits, one point and a sign); a value with
// another byte (1e-3, 0.5(2), ?, text) is left to the rule itself. From the line's masks: bit i
// for its byte i, `inside` its bytes, `ends` set from its end on; the line is shorter than 64
// bytes, so no sum here carries out of the word.
inline bool common_numbers(std::uint64_t starts, std::uint64_t ends, std::uint64_t inside,
                           const NumberMasks& bytes) {
  // The fourth field's start is the lowest start left after three.
  std::uint64_t fourth = starts & (starts - 1);
  fourth &= fourth - 1;
  fourth &= fourth - 1;
  const std::uint64_t values = ~((fourth & (0 - fourth)) - 1) & inside;
  const std::uint64_t digits = bytes.digits & values;
  const std::uint64_t points = bytes.points & values;
  const std::uint64_t marks = bytes.marks & values;
  const std::uint64_t other = values & ~(digits | marks | ends);
  const std::uint64_t misplaced_signs = marks & ~points & ~starts;
  // Along the digits after each point to the byte after them: a second point when the value has
  // two (points are no digits).
  const std::uint64_t second_points = (digits + (points << 1)) & points;
  // Along the points and signs that begin a field to the byte after them: its end when the field
  // has no digit, but for the lone "." (inapplicable), which is a number.
  const std::uint64_t marked_starts = starts & marks;
  const std::uint64_t digitless = (marks + marked_starts) & ends & ~((marked_starts & points) << 1);
  return (other | misplaced_signs | second_points | digitless) == 0;
}

#ifdef REFCIF_SSE2
inline __m128i equal(__m128i bytes, char value) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value));
}
// Bit i of the result, shifted to the k-th 16 of 64, set where byte i is flagged.
inline std::uint64_t bits(__m128i flags, unsigned k) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(flags))} << (16 * k);
}
// The digits: a byte less '0' that is at most 9.
inline __m128i is_digit_byte(__m128i bytes) {
  const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  return _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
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
    masks.digits |= bits(is_digit_byte(v), k);
    masks.points |= bits(equal(v, '.'), k);
    masks.signs |= bits(_mm_or_si128(equal(v, '+'), equal(v, '-')), k);
  }
  return masks;
#else
  return classify_fallback(bytes);
#endif
}

#ifdef REFCIF_AVX2
__attribute__((target("avx2"))) inline __m256i equal32(__m256i bytes, char value) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(value));
}
__attribute__((target("avx2"))) inline std::uint64_t bits32(__m256i flags, unsigned k) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags))} << (32 * k);
}
__attribute__((target("avx2"))) inline __m256i is_digit_byte32(__m256i bytes) {
  const __m256i from_zero = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(from_zero, _mm256_set1_epi8(9)), from_zero);
}
// The digits, points and signs of 32 bytes, the k-th 32 of 64.
struct NumberBytes {
  std::uint64_t digits = 0;
  std::uint64_t points = 0;
  std::uint64_t signs = 0;
};
__attribute__((target("avx2"))) inline void add_number_bytes(__m256i v, unsigned k,
                                                             NumberBytes& bytes) {
  bytes.digits |= bits32(is_digit_byte32(v), k);
  bytes.points |= bits32(equal32(v, '.'), k);
  bytes.signs |= bits32(_mm256_or_si256(equal32(v, '+'), equal32(v, '-')), k);
}

// The classes of 32 bytes in the bits of RUN_CLASSES_LOW and RUN_CLASSES_HIGH, given as tables.
__attribute__((target("avx2"))) inline __m256i run_classes(__m256i bytes, __m256i low_table,
                                                           __m256i high_table) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return _mm256_and_si256(
      _mm256_shuffle_epi8(low_table, _mm256_and_si256(bytes, nibble)),
      _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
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
      NumberBytes numbers;
      add_number_bytes(v, k, numbers);
      masks.digits |= numbers.digits;
      masks.points |= numbers.points;
      masks.signs |= numbers.signs;
    }
    return masks;
  }
  __attribute__((target("avx2"))) ByteMasks classify(const char* bytes) const {
    return (*this)(bytes);
  }
  // The classes of a run block by two table look-ups per byte, one for each half
  // (RUN_CLASSES_LOW and RUN_CLASSES_HIGH, twice over for the two lanes).
  __attribute__((target("avx2"))) RunBlock run_block(const char* bytes,
                                                     std::uint64_t end_before) const {
    const __m256i high_table = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(RUN_CLASSES_HIGH)));
    const __m256i low_table = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(RUN_CLASSES_LOW)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t separators = 0;
    std::uint64_t feeds = 0;
    std::uint64_t clean = 0;  // the complement of spoiling
    std::uint64_t good = 0;   // the complement of bad at a start
    for (unsigned k = 0; k < 2; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * k));
      const __m256i classes = _mm256_and_si256(
          _mm256_shuffle_epi8(low_table, _mm256_and_si256(v, nibble)),
          _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
      separators |= bits32(_mm256_or_si256(equal32(v, ' '), equal32(v, '\t')), k);
      feeds |= bits32(equal32(v, '\n'), k);
      clean |= bits32(
          _mm256_cmpeq_epi8(_mm256_and_si256(classes, _mm256_set1_epi8(RUN_SPOILING)), zero), k);
      good |= bits32(
          _mm256_cmpeq_epi8(_mm256_and_si256(classes, _mm256_set1_epi8(RUN_NOT_FIRST)), zero), k);
    }
    return refcif::run_block(separators, feeds, ~clean, ~good, end_before);
  }
  // The number bytes of the 64 from `line`, by the same look-ups.
  __attribute__((target("avx2"))) NumberMasks numbers(const char* line) const {
    const __m256i high_table = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(RUN_CLASSES_HIGH)));
    const __m256i low_table = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(RUN_CLASSES_LOW)));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 32));
    const __m256i low_classes = run_classes(low, low_table, high_table);
    const __m256i high_classes = run_classes(high, low_table, high_table);
    // RUN_MARK is the top bit of its bytes, RUN_DIGIT the one below it.
    static_assert(RUN_MARK == 0x80 && RUN_DIGIT == 0x40);
    return {bits32(_mm256_slli_epi16(low_classes, 1), 0) |
                bits32(_mm256_slli_epi16(high_classes, 1), 1),
            bits32(equal32(low, '.'), 0) | bits32(equal32(high, '.'), 1),
            bits32(low_classes, 0) | bits32(high_classes, 1)};
  }
  // The row of write_plain_row, 32 bytes at a time: the line's 64 bytes blended with blanks,
  // then 16 blanks and the line end.
  __attribute__((target("avx2"))) void write_row(char* row, const char* line,
                                                 std::size_t length) const {
    const __m256i blanks = _mm256_set1_epi8(' ');
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(length));
    const __m256i first =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i second = _mm256_add_epi8(first, _mm256_set1_epi8(32));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row),
                        _mm256_blendv_epi8(blanks, low, _mm256_cmpgt_epi8(limit, first)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 32),
                        _mm256_blendv_epi8(blanks, high, _mm256_cmpgt_epi8(limit, second)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 64), _mm256_castsi256_si128(blanks));
    put_line_end(row + ATOM_ROW_MIN_LENGTH);
  }
};

bool has_avx2() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return available;
}
#endif

// The classes 64 bytes at a time by `classify` (SSE2 or byte by byte).
template <ByteMasks (*classify)(const char*)>
struct ClassifyDefault {
  ByteMasks operator()(const char* bytes) const { return classify(bytes); }
  RunBlock run_block(const char* bytes, std::uint64_t end_before) const {
    const ByteMasks masks = classify(bytes);
    return refcif::run_block(masks.separators, masks.line_feeds,
                             masks.not_plain | masks.underscores, masks.not_first, end_before);
  }
  NumberMasks numbers(const char* line) const {
    const ByteMasks masks = classify(line);
    return {masks.digits, masks.points, masks.points | masks.signs};
  }
  // The row of a line of fewer than 64 bytes, of which 128 bytes may be read.
  void write_row(char* row, const char* line, std::size_t length) const {
    write_plain_row({line, length}, row, 128);
  }
};
using ClassifySse2 = ClassifyDefault<classify>;
using ClassifyFallback = ClassifyDefault<classify_fallback>;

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
  // Of a line in one block, its field starts, separators and number bytes.
  std::uint64_t line_starts = 0;
  std::uint64_t line_separators = 0;
  NumberMasks line_numbers;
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
      masks.digits >>= past_end;
      masks.points >>= past_end;
      masks.signs >>= past_end;
    }
    not_plain |= masks.not_plain;
    underscores |= masks.underscores;
    const std::uint64_t starts = ~masks.separators & ((masks.separators << 1) | separator_before);
    separator_before = masks.separators >> 63;
    if (scan.field_count < ATOM_ROW_VALUES) bad_starts |= starts & masks.not_first;
    scan.field_count += bits_set(starts);
    line_starts = starts;
    line_separators = masks.separators;
    line_numbers = {masks.digits, masks.points, masks.points | masks.signs};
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
  if (scan.eight_bare_fields()) {
    // A line shorter than 64 bytes with numbers of the commonest form is found by its masks;
    // any other by the rule itself.
    const bool short_line = line.size() < 64;
    const std::uint64_t inside = short_line ? (std::uint64_t{1} << line.size()) - 1 : 0;
    const bool common =
        short_line && common_numbers(line_starts, line_separators | ~inside, inside, line_numbers);
    if (!common) scan.number_faults = row_number_faults(line).values;
  }
  return scan;
}

// The bits below bit `n` (at most 64).
inline std::uint64_t below(unsigned n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The classes of the 64 bytes from `offset` (below 64) on, out of those of two blocks in a row.
inline std::uint64_t from(std::uint64_t low, std::uint64_t high, unsigned offset) {
  return offset == 0 ? low : (low >> offset) | (high << (64 - offset));
}

// The run of short plain lines from the start of `bytes`, as make_short_plain_rows takes it:
// `take(k, start, length, starts, ends)` is called for the k-th line, with the offset of its start,
// its length without the line end, and its field starts and the ends of its fields (separators,
// and every bit from its end on) as masks from its first byte.
template <typename Vector, typename Take>
[[gnu::always_inline]] inline ShortRows short_lines_with(const char* bytes, std::size_t size,
                                                         std::size_t readable, std::size_t capacity,
                                                         Vector vector, Take take) {
  ShortRows made;
  if (readable < 128 || size == 0) return made;
  // Two blocks in a row: `low` of the 64 bytes from `base`, `high` of the 64 after them. Each
  // line begins in `low`; a line of fewer than 64 bytes ends in one of the two.
  std::size_t base = 0;
  RunBlock low = vector.run_block(bytes, 1);
  RunBlock high = vector.run_block(bytes + 64, low.ends_last);
  unsigned at = 0;  // the line's start, from base
  while (made.count < capacity) {
    // Bytes past those at hand may hold anything, a line feed too: a line must end before them.
    unsigned feed;
    if (const std::uint64_t feeds = low.line_feeds & ~below(at); feeds != 0) {
      feed = static_cast<unsigned>(std::countr_zero(feeds));
    } else if (high.line_feeds != 0) {
      feed = 64 + static_cast<unsigned>(std::countr_zero(high.line_feeds));
      if (feed - at >= 64) break;
    } else {
      break;
    }
    if (base + feed >= size) break;
    unsigned end = feed;  // of the line without its line end
    if (end > at && bytes[base + end - 1] == '\r') --end;
    const std::uint64_t inside_low = below(end) & ~below(at);
    const std::uint64_t inside_high = end > 64 ? below(end - 64) : 0;
    if (((low.bad & inside_low) | (high.bad & inside_high)) != 0 ||
        bits_set(low.starts & inside_low) + bits_set(high.starts & inside_high) !=
            ATOM_ROW_VALUES) {
      break;
    }
    const std::uint64_t starts = from(low.starts, high.starts, at) & below(end - at);
    const std::uint64_t ends = from(low.ends, high.ends, at) | ~below(end - at);
    // The numbers of the line, classified from its start, where no sum of the rule carries past
    // the word. With the other checks of a block's slips, a run with -q on the generator's 10^3
    // blocks takes 36.9 M instructions instead of 30.0 M (with -x 227.0 M instead of 218.0 M):
    // no time the bench tells apart in the modes that write each record at once; with -B -q,
    // 0.27 s -> 0.30 s (median of 7) at 10^5 blocks.
    if (!common_numbers(starts, ends, below(end - at), vector.numbers(bytes + base + at))) break;
    take(made.count++, base + at, end - at, starts, ends);
    made.last_start = base + at;
    made.end = base + feed + 1;
    at = feed + 1;
    if (made.end >= size || readable - made.end < 128) break;
    if (at >= 64) {
      // The next line begins in the second block: it becomes the first, when the one after it
      // may be read.
      if (readable - base < 192) break;
      base += 64;
      at -= 64;
      low = high;
      high = vector.run_block(bytes + base + 64, low.ends_last);
    }
  }
  return made;
}

template <typename Vector>
[[gnu::always_inline]] inline ShortRows short_rows_with(const char* bytes, std::size_t size,
                                                        std::size_t readable, char* rows,
                                                        std::size_t capacity, Vector vector) {
  return short_lines_with(
      bytes, size, readable, capacity, vector,
      [&](std::size_t k, std::size_t start, unsigned length, std::uint64_t, std::uint64_t) {
        vector.write_row(rows + SHORT_ROW_SIZE * k, bytes + start, length);
      });
}

template <typename Vector>
[[gnu::always_inline]] inline ShortRows short_fields_with(const char* bytes, std::size_t size,
                                                          std::size_t readable,
                                                          ShortLineFields* lines,
                                                          std::size_t capacity, Vector vector) {
  return short_lines_with(
      bytes, size, readable, capacity, vector,
      [&](std::size_t k, std::size_t start, unsigned, std::uint64_t starts, std::uint64_t ends) {
        ShortLineFields& line = lines[k];
        line.start = static_cast<std::uint32_t>(start);
        for (unsigned f = 0; f < 6; ++f) {
          const auto first = static_cast<unsigned>(std::countr_zero(starts));
          starts &= starts - 1;
          line.field_start[f] = static_cast<std::uint8_t>(first);
          line.field_end[f] = static_cast<std::uint8_t>(first + std::countr_zero(ends >> first));
        }
        // The last byte that ends no field is the last of the eighth; ~ends is 0 past the line.
        line.kept = static_cast<std::uint8_t>(64 - std::countl_zero(~ends));
      });
}

#ifdef REFCIF_AVX2
__attribute__((target("avx2"))) AtomLineScan scan_avx2(std::string_view line,
                                                       std::size_t readable_before) {
  return scan_with(line, readable_before, ClassifyAvx2{});
}

[[gnu::flatten]] __attribute__((target("avx2,popcnt"))) ShortRows short_fields_avx2(
    const char* bytes, std::size_t size, std::size_t readable, ShortLineFields* lines,
    std::size_t capacity) {
  return short_fields_with(bytes, size, readable, lines, capacity, ClassifyAvx2{});
}

[[gnu::flatten]] __attribute__((target("avx2,popcnt"))) ShortRows short_rows_avx2(
    const char* bytes, std::size_t size, std::size_t readable, char* rows, std::size_t capacity) {
  return short_rows_with(bytes, size, readable, rows, capacity, ClassifyAvx2{});
}
#endif

}  // namespace

bool form_available(ByteClassForm form) {
  switch (form) {
    case ByteClassForm::fallback: return true;
#ifdef REFCIF_SSE2
    case ByteClassForm::sse2: return true;
#endif
#ifdef REFCIF_AVX2
    case ByteClassForm::avx2: return has_avx2();
#endif
    default: return false;
  }
}

ByteClassForm byte_class_form() {
  if (!fast_paths()) return ByteClassForm::fallback;
  if (form_available(ByteClassForm::avx2)) return ByteClassForm::avx2;
  if (form_available(ByteClassForm::sse2)) return ByteClassForm::sse2;
  return ByteClassForm::fallback;
}

// Each entry point takes the form it is given when it may (a form the processor lacks is taken
// as the fallback): the AVX2 one, the SSE2 one, or else the fallback.
ByteMasks classify_64_bytes(const char* bytes, ByteClassForm form) {
#ifdef REFCIF_AVX2
  if (form == ByteClassForm::avx2 && has_avx2()) return ClassifyAvx2{}(bytes);
#endif
  if (form == ByteClassForm::sse2) return classify(bytes);
  return classify_fallback(bytes);
}

ShortRows make_short_plain_rows(const char* bytes, std::size_t size, std::size_t readable,
                                char* rows, std::size_t capacity, ByteClassForm form) {
#ifdef REFCIF_AVX2
  if (form == ByteClassForm::avx2 && has_avx2())
    return short_rows_avx2(bytes, size, readable, rows, capacity);
#endif
  if (form == ByteClassForm::sse2)
    return short_rows_with(bytes, size, readable, rows, capacity, ClassifySse2{});
  return short_rows_with(bytes, size, readable, rows, capacity, ClassifyFallback{});
}

ShortRows find_short_plain_lines(const char* bytes, std::size_t size, std::size_t readable,
                                 ShortLineFields* lines, std::size_t capacity, ByteClassForm form) {
#ifdef REFCIF_AVX2
  if (form == ByteClassForm::avx2 && has_avx2())
    return short_fields_avx2(bytes, size, readable, lines, capacity);
#endif
  if (form == ByteClassForm::sse2)
    return short_fields_with(bytes, size, readable, lines, capacity, ClassifySse2{});
  return short_fields_with(bytes, size, readable, lines, capacity, ClassifyFallback{});
}

AtomLineScan scan_atom_line(std::string_view line, std::size_t readable_before) {
  return scan_atom_line(line, readable_before, byte_class_form());
}

AtomLineScan scan_atom_line(std::string_view line, std::size_t readable_before,
                            ByteClassForm form) {
#ifdef REFCIF_AVX2
  if (form == ByteClassForm::avx2 && has_avx2()) return scan_avx2(line, readable_before);
#endif
  if (form == ByteClassForm::sse2) return scan_with(line, readable_before, ClassifySse2{});
  return scan_with(line, readable_before, ClassifyFallback{});
}

}  // namespace refcif
