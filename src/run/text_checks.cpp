#include "run/text_checks.hpp"

#include <string>

#include "common/append_number.hpp"

namespace refcif {

void TextChecks::check_written(const DecodedText& decoded, TextReading reading,
                               std::string_view what, InputLocation where, std::string_view label) {
  if (reading == TextReading::windows_1252 || decoded.switched) {
    if (first_legacy_line_ != 0) {
      ++later_legacy_lines_;
    } else {
      first_legacy_line_ = where.line;
      first_legacy_label_ = label;
    }
  }
  if (decoded.uncoded_characters > 0) {
    std::string text(what);
    text += " holds ";
    if (decoded.uncoded_characters == 1) {
      text += "a character";
    } else {
      append_integer(text, decoded.uncoded_characters);
      text += " characters";
    }
    text += " without a CIF code; written as '?'";
    warnings_.warn(where, text, label);
  }
  if (decoded.control_characters == 0) return;
  std::string text(what);
  if (decoded.control_characters == 1) {
    text += " holds a control character";
  } else {
    text += " holds ";
    append_integer(text, decoded.control_characters);
    text += " control characters";
  }
  text += coding_ == TextCoding::cif_ascii ? "; written as '?'" : "; written as U+FFFD";
  warnings_.warn(where, text, label);
}

void TextChecks::finish_run() {
  if (first_legacy_line_ == 0) return;
  std::string text = "line is not UTF-8; read as Windows-1252";
  if (later_legacy_lines_ > 0) {
    text += later_legacy_lines_ == 1 ? ", as was " : ", as were ";
    append_integer(text, later_legacy_lines_);
    text += later_legacy_lines_ == 1 ? " later line" : " later lines";
  }
  warnings_.warn({first_legacy_line_, 1}, text, first_legacy_label_.trimmed());
}

}  // namespace refcif
