// Well-formed UTF-8: a validator that takes a text in chunks split anywhere and carries only a
// few bits between them, the byte-order mark, and the encoding of one code point. Well-formed
// means RFC 3629: no overlong form, no surrogate, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace refcif {

inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';
inline constexpr std::size_t UTF8_MAX_SEQUENCE = 4;

// The length of the byte-order mark at the start of `text`: 3, or 0 when there is none.
std::size_t byte_order_mark_length(std::string_view text);

class Utf8Validator {
 public:
  // Takes the next chunk of the text; false once the text seen so far holds a malformed sequence.
  bool feed(std::string_view chunk);
  // No malformed sequence so far: what was fed is well-formed, or stops inside a character.
  bool valid() const { return !malformed_; }
  // What was fed is well-formed as a whole: valid, and no character left incomplete.
  bool complete() const { return !malformed_ && needed_ == 0; }

 private:
  std::uint8_t needed_ = 0;  // continuation bytes still to come for the current character
  std::uint8_t low_ = 0x80;  // the range of the next continuation byte
  std::uint8_t high_ = 0xBF;
  bool malformed_ = false;
};

bool is_well_formed_utf8(std::string_view text);

// How a lead byte begins a character: its length (1 for ASCII, 0 for a byte that begins none) and
// the range its first continuation byte must lie in, which rules out overlong forms and
// surrogates.
struct Utf8Lead {
  std::uint8_t length;
  std::uint8_t low;
  std::uint8_t high;
};
Utf8Lead utf8_lead(unsigned char byte);

// The length of the well-formed character at the start of `text`; 0 when it begins none.
std::size_t well_formed_length(std::string_view text);

// The code point of a well-formed sequence of `length` bytes.
char32_t utf8_code_point(const char* sequence, std::size_t length);

// Writes the UTF-8 form of a code point (at most UTF8_MAX_SEQUENCE bytes); returns its length.
std::size_t encode_utf8(char32_t code_point, char* out);

}  // namespace refcif
