#include "common/fixed_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace refcif {

bool is_blank_line(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::size_t trimmed_length(std::string_view text) {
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
