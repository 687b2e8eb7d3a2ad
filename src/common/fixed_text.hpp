// Fixed-length, blank-padded character fields.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif {

// Length of a text without its trailing blanks; 0 when it is all blank.
std::size_t trimmed_length(std::string_view text);
// The same length found a byte at a time (from the end, eight blanks at a time over long runs):
// the plain form that REFCIF_PLAIN_PATHS=1 chooses.
std::size_t trimmed_length_fallback(std::string_view text);

// Whether a line holds nothing but blanks and tabs: a blank line of the input.
bool is_blank_line(std::string_view text);

// Whether two texts are equal once the shorter is padded with blanks.
bool blank_padded_equal(std::string_view left, std::string_view right);

// Shifts the text left over its leading blanks, filling the freed positions with blanks.
void left_justify(char* text, std::size_t length);

// Copies `source` into `target`, cutting it or padding it with blanks to `length`.
void assign_padded(char* target, std::size_t length, std::string_view source);

template <std::size_t N>
struct FixedText {
  static_assert(N > 0);

  char chars[N];

  constexpr FixedText() { fill(' '); }
  constexpr explicit FixedText(std::string_view text) { assign(text); }

  constexpr void fill(char c) {
    for (char& position : chars) position = c;
  }
  void assign(std::string_view text) { assign_padded(chars, N, text); }
  FixedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  static constexpr std::size_t size() { return N; }
  char* data() { return chars; }
  const char* data() const { return chars; }
  char& operator[](std::size_t i) { return chars[i]; }
  char operator[](std::size_t i) const { return chars[i]; }
  std::string_view view() const { return {chars, N}; }
  // The text up to its last non-blank character.
  std::string_view trimmed() const { return {chars, refcif::trimmed_length(view())}; }
  // Scans from the front: a text that is not blank usually shows it at once.
  bool is_blank() const { return view().find_first_not_of(' ') == std::string_view::npos; }
  // Blanks and tabs only: a line of tabs is as blank as one of blanks.
  bool is_blank_line() const { return refcif::is_blank_line(view()); }
};

template <std::size_t N>
std::size_t trimmed_length(const FixedText<N>& text) {
  return trimmed_length(text.view());
}

template <std::size_t N>
void left_justify(FixedText<N>& text) {
  left_justify(text.chars, N);
}

template <std::size_t N, std::size_t M>
bool operator==(const FixedText<N>& left, const FixedText<M>& right) {
  return blank_padded_equal(left.view(), right.view());
}

template <std::size_t N>
bool operator==(const FixedText<N>& left, std::string_view right) {
  return blank_padded_equal(left.view(), right);
}

}  // namespace refcif
