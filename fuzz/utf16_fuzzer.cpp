// The UTF-8 and UTF-16 conversions of the Windows calls, on any bytes.
//
// Byte 0 picks the output capacity of the piece conversions (8 to 71), byte 1 seeds where the
// pieces are cut. The rest is taken once as UTF-8 and once as UTF-16 units (two bytes each).
// Cut into pieces and converted with a carry, a text gives what it gives whole, the carry left at
// the end converted as a whole text of its own; a text whose conversion needs no U+FFFD comes
// back unchanged; a converted text converts back and forth to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/platform_utf16.hpp"

namespace {

using namespace refcif::platform;
using refcif::fuzz::check;

constexpr char16_t REPLACEMENT = 0xFFFD;

// Piece lengths from 0 to 7, from a small generator seeded by the input.
struct Cuts {
  std::uint32_t state;
  std::size_t next() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % 8;
  }
};

void check_utf8(std::string_view text, std::size_t capacity, Cuts cuts) {
  const std::u16string whole = to_utf16(text);
  std::u16string pieces;
  std::vector<char16_t> out(capacity);
  Utf8Carry carry;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view piece = rest.substr(0, cuts.next());
    rest.remove_prefix(piece.size());
    do {
      const Converted converted = utf8_piece_to_utf16(carry, piece, out.data(), capacity);
      check(converted.read <= piece.size() && converted.written <= capacity, "piece bounds");
      check(converted.read > 0 || piece.empty(), "a UTF-8 piece makes no progress");
      pieces.append(out.data(), converted.written);
      piece.remove_prefix(converted.read);
    } while (!piece.empty());
  }
  check(carry.count <= 3, "carry of more than three bytes");
  pieces += to_utf16({carry.bytes, carry.count});
  check(pieces == whole, "UTF-8 in pieces differs from the whole text");

  const std::string back = to_utf8(whole);
  if (whole.find(REPLACEMENT) == std::u16string::npos) {
    check(back == text, "well-formed UTF-8 does not come back unchanged");
  }
  check(to_utf16(back) == whole, "converted UTF-8 does not convert back to itself");
}

void check_utf16(std::u16string_view text, std::size_t capacity, Cuts cuts) {
  const std::string whole = to_utf8(text);
  std::string pieces;
  std::vector<char> out(capacity);
  Utf16Carry carry;
  std::u16string_view rest = text;
  while (!rest.empty()) {
    std::u16string_view piece = rest.substr(0, cuts.next());
    rest.remove_prefix(piece.size());
    do {
      const Converted converted = utf16_piece_to_utf8(carry, piece, out.data(), capacity);
      check(converted.read <= piece.size() && converted.written <= capacity, "piece bounds");
      check(converted.read > 0 || piece.empty(), "a UTF-16 piece makes no progress");
      pieces.append(out.data(), converted.written);
      piece.remove_prefix(converted.read);
    } while (!piece.empty());
  }
  if (carry.held) pieces += to_utf8(std::u16string(1, carry.high_surrogate));
  check(pieces == whole, "UTF-16 in pieces differs from the whole text");

  const std::u16string back = to_utf16(whole);
  if (whole.find("\xEF\xBF\xBD") == std::string::npos) {
    check(back == text, "well-formed UTF-16 does not come back unchanged");
  }
  check(to_utf8(back) == whole, "converted UTF-16 does not convert back to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity = 8 + data[0] % 64;
  const Cuts cuts{data[1]};
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  check_utf8(text, capacity, cuts);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(text[i]) |
                                          static_cast<std::uint8_t>(text[i + 1]) << 8));
  }
  check_utf16(units, capacity, cuts);
  return 0;
}
