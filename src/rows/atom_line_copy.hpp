// One atom line copied from the input to the output as a row of the atom loop: read, decoded and
// mended chunk by chunk through fixed buffers, so that a line of any length is written whole and
// memory stays the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/line_text.hpp"
#include "common/text_decoder.hpp"
#include "records/record_reader.hpp"
#include "records/text_unit.hpp"
#include "rows/atom_line_scan.hpp"
#include "rows/atom_row.hpp"

namespace refcif {

// What the copy of one line did, for its warnings.
struct AtomLineResult {
  AtomRowMend mend;
  DecodedText decoded;
  TextReading reading = TextReading::utf8;
  bool failed = false;  // the system refused a read inside the line; the row was still ended
};

// What the copy of rows with a ninth value (with --explicit, the element, once the symmetry check
// has seen the site) asks of its caller for each line: the value. The one place that makes it
// takes the line either way the copy reads it: the line begun, from its start (its first chunk,
// the whole line when `whole`), or a line of a run of short plain lines, whose text begins at
// `text` and whose fields stand at `fields`. `line` is the line's number in the input.
// What ends a row after its eighth value. A line longer than the copy holds at once may have its
// eighth field past what the check saw: then `eighth_value` gives the row writer the value of the
// field as it passes, written after `values` and before `after` (AtomRowWriter).
struct RowEnd {
  std::string_view values;
  AtomRowWriter::EighthValue eighth_value = nullptr;
  std::string_view after;
};

class RowCheck {
 public:
  virtual RowEnd row_end(std::string_view start, bool whole, std::uint64_t line) = 0;
  virtual std::string_view ninth_value(const char* text, const ShortLineFields& fields,
                                       std::uint64_t line) = 0;

 protected:
  ~RowCheck() = default;
};

// What the caller is told of each line whose row is made one at a time, for its warnings; the
// lines the fast paths take many at a time are plain, with nothing to tell.
class CopiedRows {
 public:
  virtual void row_copied(const AtomLineResult& copied) = 0;

 protected:
  ~CopiedRows() = default;
};

// The buffers of the copy, kept by the run (about 200 KiB, on the heap with it). Which way a
// line's row is made (one line at a time, or many short lines at once with the fast paths) is
// the copy's own choice; each way writes the rows that `copy` would.
class AtomLineCopier {
 public:
  static constexpr std::size_t CHUNK = 16 * 1024;

  // Begins the next line of the input: its end, a blank line (blanks and tabs, consumed), or a
  // line of text whose first chunk is held for `copy`.
  LineOutcome begin(RecordReader& reader);
  // Writes the rows of the line begun and of every atom line after it, up to the blank line
  // (consumed) or the end of the input that ends the block, which it returns; a read refused
  // inside a line ends the input there. With a `check`, each row ends with its ninth value.
  // `copied` hears of each line copied one at a time, right after its row is written.
  LineOutcome copy_rows(RecordReader& reader, TextUnit& output, TextCoding coding, RowCheck* check,
                        CopiedRows& copied);

 private:
  // Writes the row of the line begun, with its line end: in one write when the line fits in one
  // chunk, else one write per chunk or so, the line end with the last. With a `check`, its ninth
  // value ends the row after its eighth value.
  AtomLineResult copy(RecordReader& reader, TextUnit& output, TextCoding coding,
                      RowCheck* check = nullptr);
  // Whether the line begun is of the commonest kind: held whole, plain, of eight fields that
  // stand bare, with numbers in the number columns. Such a line's row is the line blank-filled to
  // 80 columns, with nothing to warn of.
  bool plain_row_begun() const {
    return whole_ && scan_.plain_row() && line_.size() <= AtomRowWriter::FIELD_HOLD;
  }
  // With the fast paths, writes the row of the plain line begun, and of each plain line after
  // it, and begins the next line of another kind (the outcome of `begin` for it); else, or when
  // the line begun is of another kind, leaves it to `copy`. 45 % fewer instructions in a run
  // with -q than `copy` of each line (bench/README.md, "What each fast path buys").
  LineOutcome copy_plain_rows(RecordReader& reader, TextUnit& output);
  // With the fast paths and a ninth value, after `copy` of a plain line: the short plain lines
  // that follow it, checked by `check` and copied many at a time, straight from the input's
  // buffer. 16 % fewer instructions in a run with -x (bench/README.md, "What each fast path
  // buys").
  void copy_checked_rows(RecordReader& reader, TextUnit& output, RowCheck& check);
  // Writes the rows of the plain lines after the line begun for as long as each lies in the
  // reader's buffer within 64 bytes with its line end, as most lines do, found by one pass over
  // many lines (make_short_plain_rows); the last of them is then the line begun and written.
  // 38 % fewer instructions in a run with -q (bench/README.md, "What each fast path buys").
  void copy_short_plain_rows(RecordReader& reader, TextUnit& output);
  static constexpr std::size_t SHORT_LINES = 64;
  // Decodes and mends `chunk` into the row, sending the row first when it might not fit.
  void take(std::string_view chunk, TextUnit& output);
  void send(TextUnit& output);

  TextDecoder decoder_;
  AtomRowWriter rows_;
  // The first chunk: a copy in input_, or the whole line where the reader holds it.
  std::string_view line_;
  bool whole_ = false;         // the first chunk is the whole line
  bool plain_copied_ = false;  // the line that `copy` wrote last was plain
  AtomLineScan scan_;          // of a whole line
  std::size_t row_size_ = 0;
  char input_[CHUNK];
  char decoded_[TextDecoder::room_for(CHUNK)];
  static constexpr std::size_t ROW_ROOM = AtomRowWriter::room_for(TextDecoder::room_for(CHUNK));
  char row_[2 * ROW_ROOM + AtomRowWriter::FINISH_ROOM + 2];
};

}  // namespace refcif
