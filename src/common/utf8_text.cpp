/*
 * Checks, measures, decodes and encodes UTF-8 one character at a time. The ranges in utf8_lead are
 * what rule out overlong forms, surrogates and code points above U+10FFFF: they narrow the second
 * byte, and both the chunked validator and well_formed_length test against them. Later bytes need
 * only lie in 80 to BF. utf8_code_point checks no byte, so its sequence must already be known to
 * be well-formed.
 */
#include "common/utf8_text.hpp"

#include <cassert>
#include <cstring>

namespace refcif {

std::size_t byte_order_mark_length(std::string_view text) {
  return text.starts_with(UTF8_BYTE_ORDER_MARK) ? UTF8_BYTE_ORDER_MARK.size() : 0;
}

Utf8Lead utf8_lead(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};  // below A0 would be overlong
  if (byte == 0xED) return {3, 0x80, 0x9F};  // from A0 on would be a surrogate
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};  // below 90 would be overlong
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};  // from 90 on would pass U+10FFFF
  return {0, 0, 0};                          // a continuation byte, C0, C1 or F5 to FF
}

bool Utf8Validator::feed(std::string_view chunk) {
  for (std::size_t i = 0; i < chunk.size() && !malformed_; ++i) {
    const auto byte = static_cast<unsigned char>(chunk[i]);
    if (needed_ > 0) {
      // An ASCII byte inside a character fails here too: in E2 82 41, the 41 is below 80.
      if (byte < low_ || byte > high_) {
        malformed_ = true;
        break;
      }
      --needed_;
      // Only the second byte has a narrowed range: after E0 A0 the third may be anything from 80
      // to BF.
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (byte < 0x80) {
      // Runs of ASCII are the common case: step over them eight bytes at a time while no byte
      // has its high bit set, then byte by byte, without the lead table.
      constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;
      // `i` stays on the last ASCII byte taken, as the outer loop's ++i steps past it, so the next
      // eight begin at i + 1.
      while (i + 1 + 8 <= chunk.size()) {
        std::uint64_t word;
        std::memcpy(&word, chunk.data() + i + 1, 8);
        if ((word & HIGH_BITS) != 0) break;
        i += 8;
      }
      while (i + 1 < chunk.size() && static_cast<unsigned char>(chunk[i + 1]) < 0x80) ++i;
      continue;
    }
    const Utf8Lead lead = utf8_lead(byte);
    if (lead.length == 0) {
      malformed_ = true;
      break;
    }
    // Kept in members, so a chunk that ends after E2 leaves two bytes due from the next call.
    needed_ = static_cast<std::uint8_t>(lead.length - 1);
    low_ = lead.low;
    high_ = lead.high;
  }
  return !malformed_;
}

bool is_well_formed_utf8(std::string_view text) {
  Utf8Validator validator;
  validator.feed(text);
  // The result of `feed` is not enough: it is true for a lone C3, which `complete` refuses.
  return validator.complete();
}

std::size_t well_formed_length(std::string_view text) {
  if (text.empty()) return 0;
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[0]));
  // The size is tested before any later byte is read.
  if (lead.length == 0 || lead.length > text.size()) return 0;
  if (lead.length == 1) return 1;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < lead.low || second > lead.high) return 0;
  for (std::size_t i = 2; i < lead.length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  return lead.length;
}

char32_t utf8_code_point(const char* sequence, std::size_t length) {
  assert(length >= 1 && length <= UTF8_MAX_SEQUENCE);
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (length == 1) return lead;
  static constexpr unsigned char LEAD_BITS[] = {0, 0, 0x1F, 0x0F, 0x07};
  // For E2 82 AC: 0x2, then 0x82, then 0x20AC.
  char32_t code_point = lead & LEAD_BITS[length];
  for (std::size_t i = 1; i < length; ++i) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
  }
  return code_point;
}

std::size_t encode_utf8(char32_t code_point, char* out) {
  assert(code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF));
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  // U+FFFD gives EF BF BD: the top 4 bits, then 6 and 6.
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code_point >> 18));
  out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

}  // namespace refcif
