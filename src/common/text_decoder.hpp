// The bytes of one input line turned into the text that is written: a line that is well-formed
// UTF-8 passes as it is and any other line is read as Windows-1252; a control character (a byte
// from 0 to 31 but the tab, or 127) becomes U+FFFD, since a CR or LF would end a CIF line; the
// text is written in UTF-8 or, for readers that take nothing else, in ASCII with CIF codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/utf8_text.hpp"

namespace refcif {

enum class TextReading : std::uint8_t { utf8, windows_1252 };
enum class TextCoding : std::uint8_t { utf8, cif_ascii };

// The reading of a line, chosen before any of it is written on the part of it at hand: an atom
// line's first buffer-full (all of it when it fits: a pipe cannot be read twice, and the line
// cannot be held), or the kept part of a title, formula or space-group line (its first 2000 or
// 80 bytes, cut as read). `whole` says that the line ends there; when it goes on, a character
// left incomplete at the end of the part counts as well-formed so far.
TextReading choose_reading(std::string_view held, bool whole);

// Whether every reading and coding leave the text as it is: printable ASCII and tabs only. The
// common case, which needs no decoder.
bool is_plain_text(std::string_view text);

// Where a cut at `end` falls so that it splits no character: before a UTF-8 character that it
// would split (one that the end of `text` cuts short counts as split), at `end` itself in
// Windows-1252, where every byte is a character. The kept part of a title, formula or
// space-group line gets its reading from choose_reading with `whole` false when the line went
// on past it; cut at its own end, it drops a character the cut left incomplete.
std::size_t character_cut(std::string_view text, std::size_t end, TextReading reading);

// What the decoder changed, for the warnings.
struct DecodedText {
  std::uint64_t control_characters = 0;  // each written as U+FFFD, or as "?" in ASCII
  std::uint64_t uncoded_characters = 0;  // written as "?" for want of a code (ASCII only)
  // A line chosen as UTF-8 whose later part is not: read as UTF-8 up to its first malformed
  // sequence and as Windows-1252 from that sequence on, which starts at byte `switch_offset`.
  // Both readings agree on ASCII, which such a line nearly always is up to there.
  bool switched = false;
  std::uint64_t switch_offset = 0;
};

// Takes a line in chunks of any size, split anywhere, and carries at most three bytes of an
// incomplete character from one chunk to the next, so a line of any length streams through
// fixed buffers.
class TextDecoder {
 public:
  // Output bytes per input byte, at most: a Windows-1252 byte or a control character gives three.
  static constexpr std::size_t GROWTH = 3;
  static constexpr std::size_t CARRIED_MAX = UTF8_MAX_SEQUENCE - 1;
  // The room `decode` needs for a chunk of that size; `finish` needs room_for(0).
  static constexpr std::size_t room_for(std::size_t chunk_size) {
    return GROWTH * (chunk_size + CARRIED_MAX);
  }

  void start(TextReading reading, TextCoding coding);
  std::size_t decode(std::string_view chunk, char* out);  // returns the bytes written
  // Ends the line: a character it leaves incomplete is read as Windows-1252.
  std::size_t finish(char* out);

  const DecodedText& result() const { return result_; }
  TextReading reading() const { return reading_; }

 private:
  std::size_t switch_reading(std::uint64_t offset, char* out);
  std::size_t write_code_point(char32_t code_point, char* out);
  std::size_t write_sequence(const char* bytes, std::size_t length, char* out);
  std::size_t write_control(char* out);

  TextReading reading_ = TextReading::utf8;
  TextCoding coding_ = TextCoding::utf8;
  DecodedText result_;
  std::uint64_t offset_ = 0;              // bytes of the line taken before the current chunk
  char carried_[UTF8_MAX_SEQUENCE] = {};  // the bytes of an incomplete character, then the byte
                                          // that completes it
  std::uint8_t carried_size_ = 0;
  std::uint8_t needed_ = 0;  // continuation bytes still to come
  std::uint8_t low_ = 0x80;  // the range of the next one
  std::uint8_t high_ = 0xBF;
};

// A whole text, its reading chosen on all of it, into room_for(text.size()) bytes at `out`.
std::size_t decode_text(std::string_view text, TextCoding coding, char* out,
                        DecodedText* result = nullptr);

}  // namespace refcif
