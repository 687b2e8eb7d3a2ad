#include "common/text_decoder.hpp"

#include <array>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REFCIF_TEXT_SSE2 1
#endif

#include "common/ascii_classes.hpp"
#include "common/cif_ascii.hpp"
#include "common/fast_paths.hpp"
#include "common/utf8_cut.hpp"
#include "common/windows_1252.hpp"

namespace refcif {
namespace {

constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

constexpr bool is_plain(unsigned char byte) { return byte < 0x80 && !is_control_byte(byte); }

constexpr auto PLAIN = [] {
  std::array<bool, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte)
    table[byte] = is_plain(static_cast<unsigned char>(byte));
  return table;
}();

}  // namespace

namespace {

#ifdef REFCIF_TEXT_SSE2
// The bytes of `text` 16 at a time, the last ones in blanks; `flagged` marks the bytes looked
// for, and the result says whether any was found.
template <typename Flagged>
bool any_byte(std::string_view text, Flagged flagged) {
  std::size_t at = 0;
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    if (_mm_movemask_epi8(flagged(bytes)) != 0) return true;
  }
  if (at == text.size()) return false;
  char tail[16];
  std::memset(tail, ' ', sizeof tail);
  std::memcpy(tail, text.data() + at, text.size() - at);
  return _mm_movemask_epi8(flagged(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tail)))) != 0;
}

// Bytes that are not plain: compared as signed bytes, those from 0x80 on are below the blank
// too; then DEL; the tab is plain.
inline __m128i not_plain(__m128i bytes) {
  const __m128i below_blank = _mm_cmplt_epi8(bytes, _mm_set1_epi8(' '));
  const __m128i tab = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
  return _mm_or_si128(_mm_andnot_si128(tab, below_blank),
                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
}
#endif

}  // namespace

TextReading choose_reading(std::string_view held, bool whole) {
  Utf8Validator validator;
  validator.feed(held);
  const bool well_formed = whole ? validator.complete() : validator.valid();
  return well_formed ? TextReading::utf8 : TextReading::windows_1252;
}

bool is_plain_text(std::string_view text) {
#ifdef REFCIF_TEXT_SSE2
  // 16 bytes at a time where the compiler targets SSE2, for every text of a block's head that is
  // written: 2 % fewer instructions in a run with -B -q (bench/README.md, "What each fast path
  // buys").
  if (fast_paths()) return !any_byte(text, not_plain);
#endif
  for (const char c : text) {
    if (!PLAIN[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

std::size_t character_cut(std::string_view text, std::size_t end, TextReading reading) {
  return reading == TextReading::utf8 ? utf8_safe_end(text, end) : end;
}

void TextDecoder::start(TextReading reading, TextCoding coding) {
  *this = TextDecoder{};
  reading_ = reading;
  coding_ = coding;
}

std::size_t TextDecoder::write_control(char* out) {
  ++result_.control_characters;
  if (coding_ == TextCoding::cif_ascii) {
    out[0] = UNCODED_CHARACTER;
    return 1;
  }
  std::memcpy(out, REPLACEMENT_UTF8.data(), REPLACEMENT_UTF8.size());
  return REPLACEMENT_UTF8.size();
}

std::size_t TextDecoder::write_code_point(char32_t code_point, char* out) {
  if (coding_ == TextCoding::utf8) return encode_utf8(code_point, out);
  const std::string_view code = cif_ascii_code(code_point);
  if (code.empty()) {
    ++result_.uncoded_characters;
    out[0] = UNCODED_CHARACTER;
    return 1;
  }
  std::memcpy(out, code.data(), code.size());
  return code.size();
}

std::size_t TextDecoder::write_sequence(const char* bytes, std::size_t length, char* out) {
  if (coding_ == TextCoding::utf8) {
    std::memcpy(out, bytes, length);
    return length;
  }
  return write_code_point(utf8_code_point(bytes, length), out);
}

// From here on the line is Windows-1252; the bytes carried are its first.
std::size_t TextDecoder::switch_reading(std::uint64_t offset, char* out) {
  // Nothing in decode() goes back to UTF-8 after this, and output already written stays as it is.
  reading_ = TextReading::windows_1252;
  result_.switched = true;
  result_.switch_offset = offset;
  std::size_t written = 0;
  for (std::size_t i = 0; i < carried_size_; ++i) {
    written += write_code_point(windows_1252_code_point(static_cast<unsigned char>(carried_[i])),
                                out + written);
  }
  // Left as they were, these two would make the next byte count as a continuation and finish()
  // write the carried bytes again.
  carried_size_ = 0;
  needed_ = 0;
  return written;
}

std::size_t TextDecoder::decode(std::string_view chunk, char* out) {
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < chunk.size()) {
    const auto byte = static_cast<unsigned char>(chunk[i]);
    // The euro sign is E2 82 AC: E2 sets needed_ to 2, 82 and AC bring it to 0, and the three
    // bytes are written together, even if they came in separate chunks. If 41 follows E2 82
    // instead, the two carried bytes are written as Windows-1252 and 41 is handled below on its
    // own.
    if (needed_ > 0) {
      if (byte >= low_ && byte <= high_) {
        carried_[carried_size_++] = chunk[i++];
        // Only the byte after the lead can have narrower bounds (after E0, UTF-8 allows A0 to BF);
        // later ones range from 80 to BF.
        low_ = 0x80;
        high_ = 0xBF;
        if (--needed_ == 0) {
          written += write_sequence(carried_, carried_size_, out + written);
          carried_size_ = 0;
        }
        continue;
      }
      // offset_ counts the bytes of earlier chunks, so this is the place of the first carried
      // byte: with offset_ 10, i 0 and one byte carried, it is 9.
      written += switch_reading(offset_ + i - carried_size_, out + written);
    }
    if (is_plain(byte)) {
      std::size_t end = i + 1;
      while (end < chunk.size() && is_plain(static_cast<unsigned char>(chunk[end]))) ++end;
      std::memcpy(out + written, chunk.data() + i, end - i);
      written += end - i;
      i = end;
      continue;
    }
    if (byte < 0x80) {
      written += write_control(out + written);
    } else if (reading_ == TextReading::windows_1252) {
      written += write_code_point(windows_1252_code_point(byte), out + written);
    } else if (const Utf8Lead lead = utf8_lead(byte); lead.length != 0) {
      carried_[0] = chunk[i];
      carried_size_ = 1;
      needed_ = static_cast<std::uint8_t>(lead.length - 1);
      low_ = lead.low;
      high_ = lead.high;
    } else {
      written += switch_reading(offset_ + i, out + written);
      written += write_code_point(windows_1252_code_point(byte), out + written);
    }
    ++i;
  }
  offset_ += chunk.size();
  return written;
}

std::size_t TextDecoder::finish(char* out) {
  if (carried_size_ == 0) return 0;
  return switch_reading(offset_ - carried_size_, out);
}

std::size_t decode_text(std::string_view text, TextCoding coding, char* out, DecodedText* result) {
  TextDecoder decoder;
  decoder.start(choose_reading(text, true), coding);
  std::size_t written = decoder.decode(text, out);
  written += decoder.finish(out + written);
  // Read after finish(), which can still switch the reading and so change the result.
  if (result != nullptr) *result = decoder.result();
  return written;
}

}  // namespace refcif
