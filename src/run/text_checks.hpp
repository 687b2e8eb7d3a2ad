// The warnings about the texts of the input as they were written: lines read as Windows-1252
// (one warning for the file, at the end of the run, naming the first and counting the others),
// control characters written as U+FFFD (or "?" with --ascii), and characters beyond ASCII that
// have no CIF code, written as "?".
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text_decoder.hpp"
#include "records/input_location.hpp"
#include "run/block_label.hpp"

namespace refcif {

class TextChecks {
 public:
  // Every warning goes to `warnings`.
  explicit TextChecks(WarningSink& warnings) : warnings_(warnings) {}

  // For a run whose texts are written in `coding`.
  void start_run(TextCoding coding) { coding_ = coding; }
  // After a text read at line `line` of the block `label` was written in `reading`, as `decoded`
  // tells; `what` names it in the warnings ("title", "atom line").
  void check(const DecodedText& decoded, TextReading reading, std::string_view what,
             std::uint64_t line, std::string_view label) {
    // The common text: nothing to say.
    if (reading == TextReading::windows_1252 || decoded.switched ||
        decoded.uncoded_characters > 0 || decoded.control_characters > 0) {
      check_written(decoded, reading, what, {line, 1}, label);
    }
  }
  // At the end of the run: the warning about the lines read as Windows-1252, if any were.
  void finish_run();
  // The warnings that finish_run will give: the one about Windows-1252, which belongs to the
  // block of its first line.
  std::uint64_t warnings_owed() const { return first_legacy_line_ != 0 ? 1 : 0; }

 private:
  void check_written(const DecodedText& decoded, TextReading reading, std::string_view what,
                     InputLocation where, std::string_view label);

  WarningSink& warnings_;
  TextCoding coding_ = TextCoding::utf8;
  std::uint64_t first_legacy_line_ = 0;  // the first line read as Windows-1252, 0 for none
  std::uint64_t later_legacy_lines_ = 0;
  BlockLabel first_legacy_label_;
};

}  // namespace refcif
