// UTF-8, the program's text, to and from UTF-16, the text of the Windows wide calls. A stream goes
// piece by piece through fixed buffers, and a character that the end of one piece cuts short is
// carried into the next. Whatever is not well-formed becomes U+FFFD, one for each byte or unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace refcif::platform {

struct Converted {
  std::size_t read = 0;     // bytes or units taken from the piece
  std::size_t written = 0;  // units or bytes put into the output
};

// The start of a character that the end of the last piece cut short.
struct Utf8Carry {
  char bytes[3];
  std::size_t count = 0;
};
struct Utf16Carry {
  char16_t high_surrogate = 0;
  bool held = false;
};

// Converts the next piece of a stream into at most `capacity` units or bytes (at least 8). The
// whole piece is read unless the output fills first; a character cut short at its end is read
// into `carry`, and comes out with the piece that completes it.
Converted utf8_piece_to_utf16(Utf8Carry& carry, std::string_view bytes, char16_t* out,
                              std::size_t capacity);
Converted utf16_piece_to_utf8(Utf16Carry& carry, std::u16string_view units, char* out,
                              std::size_t capacity);

// Whole texts, for names and values that the system takes or gives at once.
std::u16string to_utf16(std::string_view bytes);
std::string to_utf8(std::u16string_view units);

}  // namespace refcif::platform
