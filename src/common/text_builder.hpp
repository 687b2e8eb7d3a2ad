// A short text put together piece by piece in storage of its own: a warning, an operation's
// "x,y,z", a setting's name, the progress line. Pieces are texts, characters and whole numbers;
// what would go past the capacity is cut off, so a text too long keeps its first N bytes and
// nothing is ever written past the storage. No allocation; the count is the smallest unsigned
// type that holds N, so that a text of a few bytes stays a few bytes.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace refcif {

// A whole number as a piece of text: any integral type but char, which is a character, and bool.
template <typename T>
concept WholeNumber = std::integral<T> && !std::same_as<T, char> && !std::same_as<T, bool>;

template <std::size_t N>
struct TextBuilder {
  static_assert(N > 0);
  static constexpr std::size_t CAPACITY = N;
  using Length =
      std::conditional_t<N <= UINT8_MAX, std::uint8_t,
                         std::conditional_t<N <= UINT16_MAX, std::uint16_t, std::size_t>>;

  char text[N];  // the first `length` bytes are the text
  Length length = 0;

  std::string_view view() const { return {text, length}; }
  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
  // The bytes that still fit.
  std::size_t room() const { return N - length; }

  // As much of `part` as fits; true when all of it did.
  bool append(std::string_view part) {
    const bool fits = part.size() <= room();
    const std::size_t n = fits ? part.size() : room();
    if (n > 0) std::memcpy(text + length, part.data(), n);
    length = static_cast<Length>(length + n);
    return fits;
  }
  bool append(char c) {
    if (length == N) return false;
    text[length++] = c;
    return true;
  }
  // A whole number in decimal, "-12", cut like a text.
  template <WholeNumber Number>
  bool append(Number number) {
    char digits[MOST_DIGITS];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  // `count` copies of `c` (blanks over a line), cut like a text.
  bool append_copies(char c, std::size_t count) {
    const bool fits = count <= room();
    const std::size_t n = fits ? count : room();
    std::memset(text + length, c, n);
    length = static_cast<Length>(length + n);
    return fits;
  }
  // All of `part`, or nothing when it does not fit (a character of several bytes is never split).
  bool append_whole(std::string_view part) {
    if (part.size() > room()) return false;
    return append(part);
  }

  // The pieces one after the other, each as append takes it. When they are sure to fit, as
  // nearly every text does, one check for them all and then a plain copy of each, its place kept
  // in a register (a store through a char pointer could change `length`, so a check per piece
  // would reload and store it every time); else piece by piece up to the capacity.
  template <typename... Pieces>
  void append_all(const Pieces&... pieces) {
    append_pieces(as_piece(pieces)...);
  }

  // Shortens the text to `size` bytes; a longer size leaves it as it is.
  void cut_to(std::size_t size) {
    if (size < length) length = static_cast<Length>(size);
  }
  void clear() { length = 0; }

 private:
  static constexpr std::size_t MOST_DIGITS = 20;  // the largest and most negative 64-bit numbers

  static std::string_view as_piece(std::string_view part) { return part; }
  static char as_piece(char c) { return c; }
  template <WholeNumber Number>
  static Number as_piece(Number number) {
    return number;
  }

  // An empty text counts 0, so that a piece made empty gives what its type alone may take.
  static constexpr std::size_t most_bytes(std::string_view part) { return part.size(); }
  static constexpr std::size_t most_bytes(char) { return 1; }
  template <WholeNumber Number>
  static constexpr std::size_t most_bytes(Number) {
    return MOST_DIGITS;
  }

  // Takes `bytes` from the room `left` when they fit in it (a sum of the sizes could wrap).
  static bool take_room(std::size_t& left, std::size_t bytes) {
    if (bytes > left) return false;
    left -= bytes;
    return true;
  }

  static char* put(char* at, std::string_view part) {
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    return at + part.size();
  }
  static char* put(char* at, char c) {
    *at = c;
    return at + 1;
  }
  template <WholeNumber Number>
  static char* put(char* at, Number number) {
    return std::to_chars(at, at + MOST_DIGITS, number).ptr;
  }

  template <typename... Pieces>
  [[gnu::flatten]] void append_pieces(Pieces... pieces) {
    // Pieces whose characters and numbers alone may take more than the capacity never take the
    // one check: left out at compile time, so that no copy past the storage is even compiled.
    if constexpr ((most_bytes(Pieces{}) + ... + 0) > N) {
      append_each(pieces...);
      return;
    }
    std::size_t left = room();
    if ((take_room(left, most_bytes(pieces)) && ...)) {
      char* at = text + length;
      ((at = put(at, pieces)), ...);
      length = static_cast<Length>(at - text);
    } else {
      append_each(pieces...);
    }
  }
  // Kept out of the line above, so that the copy of texts that fit stays small enough to be
  // inlined whole, to_chars included.
  template <typename... Pieces>
  [[gnu::noinline, gnu::cold]] void append_each(Pieces... pieces) {
    (append(pieces), ...);
  }
};

}  // namespace refcif
