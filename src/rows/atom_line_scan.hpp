// One pass over an atom line held whole, finding what the copy must know before it writes the
// row: whether the line is blank, whether it needs decoding, and whether its fields can be
// written as they stand; and one pass over a run of short plain lines, which makes their rows or
// splits them into fields. The bytes are classified 64 at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cif/bare_values.hpp"
#include "rows/plain_row.hpp"

namespace refcif {

// The forms the byte classes come in. Each entry point below takes the one the processor and the
// chosen paths allow (byte_class_form), or the one it is given, which the tests compare.
//   fallback: byte by byte, the form every processor runs and REFCIF_PLAIN_PATHS=1 chooses;
//   sse2:     16 bytes at a time, on every x86-64;
//   avx2:     32 bytes at a time and two table look-ups per byte where the processor has AVX2:
//             25 % fewer instructions than SSE2 with -q, 5 % with -x (bench/README.md, "What
//             each fast path buys").
enum class ByteClassForm : unsigned char { fallback, sse2, avx2 };
ByteClassForm byte_class_form();
// Whether the processor and the build can run `form`.
bool form_available(ByteClassForm form);

struct AtomLineScan {
  std::size_t field_count = 0;  // runs of bytes other than blanks and tabs
  bool plain = true;            // printable ASCII, blanks and tabs only: nothing to decode
  bool fields_bare = true;      // each of the first eight fields can begin a bare CIF value
  // Of a line of eight bare fields, the values that stand in a number column and are no number
  // (row_numbers.hpp); 0 for any other line.
  std::uint8_t number_faults = 0;

  bool blank() const { return field_count == 0; }
  // A plain line of exactly eight fields that all stand bare: written as it stands.
  bool eight_bare_fields() const { return plain && fields_bare && field_count == 8; }
  // Such a line with a number in each number column: nothing to warn of.
  bool plain_row() const { return eight_bare_fields() && number_faults == 0; }
};

// The line may be of any length; each of its fields is examined by its first byte and, in a line
// with an underscore, for a reserved word at its start; a line of eight bare fields, for numbers
// in its number columns. `readable_before` bytes before the line
// may be read too (and are not examined): with 64 or more, its last bytes need no copy.
// fields_bare is only meant for a line of eight fields, which eight_bare_fields asks for.
AtomLineScan scan_atom_line(std::string_view line, std::size_t readable_before = 0);
AtomLineScan scan_atom_line(std::string_view line, std::size_t readable_before, ByteClassForm form);

// The size of the row of a short plain line: the line blank-filled to 80 columns, and the line end
// (write_plain_row).
inline constexpr std::size_t SHORT_ROW_SIZE = ATOM_ROW_MIN_LENGTH + LINE_END.size();

struct ShortRows {
  std::size_t count = 0;
  std::size_t last_start = 0;  // the offset of the last line taken
  std::size_t end = 0;         // the offset just past its line feed
};

// The rows of the lines that lie one after another from the start of `bytes` (the `size` bytes
// at hand), for as long as each is a plain line of eight bare fields, with numbers of digits, one
// point and a sign (0.25, -1, .5, 5.) in its number columns, ended by a line feed within
// 64 bytes of its start (a carriage return before it belongs to the line end): at most
// `capacity` rows of SHORT_ROW_SIZE bytes, one after another in `rows`. The lines are classified
// 64 bytes at a time, each byte once. `readable` bytes from `bytes` on may be read (at least
// `size`); lines are only taken while 128 bytes from their start are, so that each row is made
// by a copy of 80 bytes. Blank lines, lines of other kinds (other numbers too: 1e-3, 0.5(2), ?)
// and longer lines are left to the scan above.
ShortRows make_short_plain_rows(const char* bytes, std::size_t size, std::size_t readable,
                                char* rows, std::size_t capacity,
                                ByteClassForm form = byte_class_form());
// The same lines, found and split into their fields instead: where each begins, and where its
// first six fields (label, multiplicity, Wyckoff letter, x, y, z) begin and end, as offsets from
// its start, and where its eighth field ends, each end just past the field's last byte.
struct ShortLineFields {
  std::uint32_t start = 0;
  std::uint8_t field_start[6] = {};
  std::uint8_t field_end[6] = {};
  std::uint8_t kept = 0;  // the end of the eighth field: the line without its trailing blanks
};
ShortRows find_short_plain_lines(const char* bytes, std::size_t size, std::size_t readable,
                                 ShortLineFields* lines, std::size_t capacity,
                                 ByteClassForm form = byte_class_form());
// The eighth field of such a line, whose text begins at `text`: back from the end of the kept
// line to the blank or tab before it.
inline std::string_view short_line_eighth_field(const char* text, const ShortLineFields& line) {
  std::size_t eighth = line.kept;
  while (eighth > 0 && !is_field_separator(text[eighth - 1])) --eighth;
  return {text + eighth, line.kept - eighth};
}

// The classes of 64 bytes as bit masks, bit i for byte i: separators (blank, tab), bytes that
// are not plain (control characters but the tab, DEL, and every byte from 0x80 on), bytes no bare
// value may begin with, and underscores, which every reserved word holds; the last two take DEL
// with them, which no plain line holds. Line feeds are not plain either, and have a mask too.
// Digits, points and signs (+ -) are what the numbers of most atom lines are made of.
struct ByteMasks {
  std::uint64_t separators = 0;
  std::uint64_t not_plain = 0;
  std::uint64_t not_first = 0;
  std::uint64_t underscores = 0;
  std::uint64_t line_feeds = 0;
  std::uint64_t digits = 0;
  std::uint64_t points = 0;
  std::uint64_t signs = 0;
};
ByteMasks classify_64_bytes(const char* bytes, ByteClassForm form = byte_class_form());

}  // namespace refcif
