#include "platform/platform_utf16.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "common/utf8_text.hpp"

namespace refcif::platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool within(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}
bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length, 1 to 4, of the well-formed character at the start of `bytes`; 0 when `bytes` ends
// inside a character that is well-formed so far; -1 when the bytes there are not well-formed
// (overlong forms, surrogates and values past U+10FFFF among them).
int sequence_length(std::string_view bytes) {
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(bytes[0]));
  if (lead.length == 0) return -1;
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i == bytes.size()) return 0;
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!(i == 1 ? within(c, lead.low, lead.high) : within(c, 0x80, 0xBF))) return -1;
  }
  return lead.length;
}

char32_t decode(std::string_view bytes, int length) {
  return utf8_code_point(bytes.data(), static_cast<std::size_t>(length));
}

std::size_t encoded_length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

void encode(char32_t c, std::size_t length, char* out) {
  static constexpr unsigned char LEAD_MARK[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  for (std::size_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80u | (c & 0x3Fu));
    c >>= 6;
  }
  out[0] = static_cast<char>(LEAD_MARK[length] | c);
}

// Converts as much of `bytes` as fits. With `more_follows`, a character cut short by the end of
// `bytes` is left unread.
Converted utf8_to_utf16(std::string_view bytes, char16_t* out, std::size_t capacity,
                        bool more_follows) {
  Converted done;
  while (done.read < bytes.size()) {
    const std::string_view rest = bytes.substr(done.read);
    const int length = sequence_length(rest);
    if (length == 0 && more_follows) break;
    char32_t c = REPLACEMENT;
    std::size_t taken = 1;
    if (length > 0) {
      c = decode(rest, length);
      taken = static_cast<std::size_t>(length);
    }
    const std::size_t units = c >= 0x10000 ? 2 : 1;
    if (capacity - done.written < units) break;
    if (units == 2) {
      c -= 0x10000;
      out[done.written++] = static_cast<char16_t>(0xD800 + (c >> 10));
      out[done.written++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[done.written++] = static_cast<char16_t>(c);
    }
    done.read += taken;
  }
  return done;
}

// Converts as much of `units` as fits. With `more_follows`, a high surrogate at the end of
// `units` is left unread.
Converted utf16_to_utf8(std::u16string_view units, char* out, std::size_t capacity,
                        bool more_follows) {
  Converted done;
  while (done.read < units.size()) {
    char32_t c = units[done.read];
    std::size_t taken = 1;
    if (is_high_surrogate(c)) {
      if (done.read + 1 == units.size()) {
        if (more_follows) break;
        c = REPLACEMENT;
      } else if (is_low_surrogate(units[done.read + 1])) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[done.read + 1] - 0xDC00u);
        taken = 2;
      } else {
        c = REPLACEMENT;
      }
    } else if (is_low_surrogate(c)) {
      c = REPLACEMENT;
    }
    const std::size_t length = encoded_length(c);
    if (capacity - done.written < length) break;
    encode(c, length, out + done.written);
    done.written += length;
    done.read += taken;
  }
  return done;
}

}  // namespace

Converted utf8_piece_to_utf16(Utf8Carry& carry, std::string_view bytes, char16_t* out,
                              std::size_t capacity) {
  assert(capacity >= 8);
  Converted done;
  if (carry.count > 0) {
    // The carried bytes and the few after them: at most six units come out.
    char joined[6];
    const std::size_t added = std::min<std::size_t>(bytes.size(), 3);
    std::memcpy(joined, carry.bytes, carry.count);
    std::memcpy(joined + carry.count, bytes.data(), added);
    const std::size_t length = carry.count + added;
    const Converted first = utf8_to_utf16({joined, length}, out, capacity, true);
    if (first.read < carry.count) {
      // Still cut short: all of it is the start of one character.
      assert(first.read == 0 && length <= sizeof carry.bytes);
      std::memcpy(carry.bytes, joined, length);
      carry.count = length;
      return {added, 0};
    }
    done = {first.read - carry.count, first.written};
    carry.count = 0;
  }
  const Converted rest =
      utf8_to_utf16(bytes.substr(done.read), out + done.written, capacity - done.written, true);
  done.read += rest.read;
  done.written += rest.written;
  // Stopped with room for any character: the rest is a character cut short.
  const std::size_t left = bytes.size() - done.read;
  if (left > 0 && capacity - done.written >= 2) {
    assert(left <= sizeof carry.bytes);
    std::memcpy(carry.bytes, bytes.data() + done.read, left);
    carry.count = left;
    done.read += left;
  }
  return done;
}

Converted utf16_piece_to_utf8(Utf16Carry& carry, std::u16string_view units, char* out,
                              std::size_t capacity) {
  assert(capacity >= 8);
  Converted done;
  if (carry.held) {
    if (units.empty()) return done;
    // The carried surrogate and the unit after it: at most six bytes come out.
    const char16_t joined[2] = {carry.high_surrogate, units.front()};
    const Converted first = utf16_to_utf8({joined, 2}, out, capacity, true);
    done = {first.read - 1, first.written};
    carry.held = false;
  }
  const Converted rest =
      utf16_to_utf8(units.substr(done.read), out + done.written, capacity - done.written, true);
  done.read += rest.read;
  done.written += rest.written;
  // Stopped with room for any character: the rest is a high surrogate waiting for its pair.
  const std::size_t left = units.size() - done.read;
  if (left > 0 && capacity - done.written >= 4) {
    assert(left == 1);
    carry.high_surrogate = units.back();
    carry.held = true;
    done.read += 1;
  }
  return done;
}

std::u16string to_utf16(std::string_view bytes) {
  // Every byte gives at most one unit; a four-byte character gives two.
  std::u16string text(bytes.size(), u'\0');
  text.resize(utf8_to_utf16(bytes, text.data(), text.size(), false).written);
  return text;
}

std::string to_utf8(std::u16string_view units) {
  // Every unit gives at most three bytes; a surrogate pair gives four.
  std::string text(3 * units.size(), '\0');
  text.resize(utf16_to_utf8(units, text.data(), text.size(), false).written);
  return text;
}

}  // namespace refcif::platform
