#include "common/utf8_cut.hpp"

namespace refcif {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

}  // namespace

std::size_t utf8_safe_end(std::string_view text, std::size_t end) {
  if (end == 0 || end > text.size()) return end;
  // Look back over at most three continuation bytes for the lead byte of the character.
  for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
    const auto c = static_cast<unsigned char>(text[end - back]);
    if (is_continuation(c)) continue;
    const std::size_t length = sequence_length(c);
    if (length <= back) return end;  // the character ends at or before `end`
    for (std::size_t i = end; i < end - back + length; ++i) {
      if (i == text.size()) return end - back;  // cut short by the end of the text
      if (!is_continuation(static_cast<unsigned char>(text[i]))) return end;  // not well-formed
    }
    return end - back;
  }
  return end;
}

}  // namespace refcif
