#include "common/fixed_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/fast_paths.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REFCIF_TRIM_SSE2 1
#endif

namespace refcif {

bool is_blank_line(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

#ifdef REFCIF_TRIM_SSE2
// 32 bytes at a time from the end, each block's bytes that are no blank as a mask: the last such
// byte ends the text, found in the first block from the end that has one. The 80-byte fields
// and the labels are trimmed several times a block: 3 % fewer instructions in a run of the real
// structures with -B (bench/README.md, "What each fast path buys").
std::size_t trimmed_length_sse2(std::string_view text) {
  const __m128i blanks = _mm_set1_epi8(' ');
  const char* const data = text.data();
  std::size_t n = text.size();
  for (; n >= 32; n -= 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 32));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 16));
    const auto not_blank =
        ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, blanks)) |
                                    (_mm_movemask_epi8(_mm_cmpeq_epi8(high, blanks)) << 16));
    if (not_blank != 0) return n - static_cast<std::size_t>(std::countl_zero(not_blank));
  }
  if (n >= 16) {
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 16));
    const auto not_blank =
        ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(last, blanks))) & 0xFFFFu;
    if (not_blank != 0) return n - 16 + 32 - static_cast<std::size_t>(std::countl_zero(not_blank));
    n -= 16;
  }
  while (n > 0 && data[n - 1] == ' ') --n;
  return n;
}
#endif

std::size_t trimmed_length(std::string_view text) {
#ifdef REFCIF_TRIM_SSE2
  if (fast_paths()) return trimmed_length_sse2(text);
#endif
  return trimmed_length_fallback(text);
}

std::size_t trimmed_length_fallback(std::string_view text) {
  // 256 and then eight blanks at a time over the padding of long fields (a title is 2000 bytes,
  // nearly all of them padding, and is trimmed for every block), then byte by byte.
  static constexpr auto BLOCK_OF_BLANKS = [] {
    std::array<char, 256> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  constexpr std::uint64_t BLANKS = 0x2020202020202020ull;
  std::size_t n = text.size();
  while (n >= BLOCK_OF_BLANKS.size() &&
         std::memcmp(text.data() + n - BLOCK_OF_BLANKS.size(), BLOCK_OF_BLANKS.data(),
                     BLOCK_OF_BLANKS.size()) == 0) {
    n -= BLOCK_OF_BLANKS.size();
  }
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + n - 8, 8);
    if (word != BLANKS) break;
    n -= 8;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

bool blank_padded_equal(std::string_view left, std::string_view right) {
  if (left.size() < right.size()) std::swap(left, right);
  if (left.substr(0, right.size()) != right) return false;
  return left.find_first_not_of(' ', right.size()) == std::string_view::npos;
}

void left_justify(char* text, std::size_t length) {
  std::size_t lead = 0;
  while (lead < length && text[lead] == ' ') ++lead;
  if (lead == 0 || lead == length) return;
  std::memmove(text, text + lead, length - lead);
  std::memset(text + length - lead, ' ', lead);
}

void assign_padded(char* target, std::size_t length, std::string_view source) {
  const std::size_t n = std::min(length, source.size());
  if (n > 0) std::memmove(target, source.data(), n);
  std::memset(target + n, ' ', length - n);
}

}  // namespace refcif
