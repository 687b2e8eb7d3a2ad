// A write position in a buffer that the caller has sized beforehand: texts, characters and whole
// numbers are copied in with no check of their own, for lines written once for most input lines.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace refcif {

// The longest whole number written: 20 characters, as the largest or most negative 64-bit ones.
inline constexpr std::size_t CURSOR_NUMBER_ROOM = 20;

struct TextCursor {
  char* at;

  template <std::size_t N>
  TextCursor& operator<<(const char (&literal)[N]) {
    std::memcpy(at, literal, N - 1);
    at += N - 1;
    return *this;
  }
  TextCursor& operator<<(std::string_view text) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
    return *this;
  }
  TextCursor& operator<<(char c) {
    *at++ = c;
    return *this;
  }
  template <std::integral Number>
  TextCursor& operator<<(Number number) {
    at = std::to_chars(at, at + CURSOR_NUMBER_ROOM, number).ptr;
    return *this;
  }
};

}  // namespace refcif
