#include "common/cif_check.hpp"

#include "common/ascii_classes.hpp"
#include "common/utf8_text.hpp"

namespace refcif {
namespace {

enum class Expect { first_block, item, tag_value, loop_tags, loop_values };

bool is_white(char c) { return c == ' ' || c == '\t'; }

class Checker {
 public:
  explicit Checker(CifCheckOptions options) : options_(options) {}

  CifProblem run(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && !problem_) {
      std::size_t end = text.find('\n', start);
      const bool ended = end != std::string_view::npos;
      if (!ended) end = text.size();
      std::string_view line = text.substr(start, end - start);
      // Only the '\r' of a "\r\n" pair is dropped; one at the end of an unterminated last line
      // stays and fails the byte check.
      if (ended && line.ends_with('\r')) line.remove_suffix(1);
      ++line_number_;
      if (check_bytes(line)) take_line(line);
      start = end + 1;
    }
    if (!problem_) end_of_text();
    return problem_;
  }

 private:
  bool fail(std::string_view what, std::size_t line = 0) {
    if (!problem_) problem_ = {line != 0 ? line : line_number_, what};
    return false;
  }

  bool check_bytes(std::string_view line) {
    bool ascii = true;
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '\r') return fail("a carriage return inside a line");
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return fail("a control character");
      if (byte >= 0x80 && options_.ascii_only) return fail("a byte outside ASCII");
      ascii = ascii && byte < 0x80;
    }
    // An ASCII line is UTF-8: most lines need no second look.
    if (!ascii && !is_well_formed_utf8(line)) return fail("a line that is not well-formed UTF-8");
    return true;
  }

  void take_line(std::string_view line) {
    tokens_on_line_ = 0;
    std::size_t i = 0;
    if (in_text_field_) {
      if (!line.starts_with(';')) return;  // a line of the field's text
      in_text_field_ = false;
      if (line.size() > 1 && !is_white(line[1])) {
        fail("text right after the ';' that closes a text field");
        return;
      }
      i = 1;
      // The closing ';' counts as a token, so a loop row cannot begin behind it on this line.
      tokens_on_line_ = 1;
    } else if (line.starts_with(';')) {
      value(true);
      in_text_field_ = true;
      text_field_line_ = line_number_;
      return;
    }
    while (!problem_) {
      while (i < line.size() && is_white(line[i])) ++i;
      if (i == line.size() || line[i] == '#') return;
      const std::size_t start = i;
      if (line[i] == '\'' || line[i] == '"') {
        // A quoted value ends at its delimiter followed by white space or the line end.
        const char delimiter = line[i];
        // For 'it's' the search meets the quote after the t, sees an s behind it and goes on to
        // the last quote.
        std::size_t close = i;
        do {
          close = line.find(delimiter, close + 1);
          if (close == std::string_view::npos) {
            fail("a quoted value not closed on its line");
            return;
          }
        } while (close + 1 < line.size() && !is_white(line[close + 1]));
        i = close + 1;
        value(false);
      } else {
        while (i < line.size() && !is_white(line[i])) ++i;
        bare(line.substr(start, i - start));
      }
      // Counted after the token is handled, so value() sees how many tokens stand before its own.
      ++tokens_on_line_;
    }
  }

  void bare(std::string_view token) {
    if (token.front() == '_') return tag();
    if (begins_with_ignoring_case(token, "data_")) {
      if (token.size() == 5) fail("data_ without a block name");
      return block();
    }
    if (token.size() == 5 && begins_with_ignoring_case(token, "loop_")) return loop();
    for (const std::string_view word : {"loop_", "save_", "global_", "stop_"}) {
      if (begins_with_ignoring_case(token, word)) {
        fail("a bare value that begins with a reserved word");
        return;
      }
    }
    if (std::string_view("$[]{;").find(token.front()) != std::string_view::npos) {
      fail("a bare value that begins with a reserved character");
      return;
    }
    for (const char c : token) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        fail("a bare value with a character outside ASCII");
        return;
      }
    }
    value(false);
  }

  void value(bool text_field) {
    switch (expect_) {
      case Expect::first_block: fail("a value before the first data block"); return;
      case Expect::item: fail("a value without a tag"); return;
      case Expect::tag_value: expect_ = Expect::item; return;
      case Expect::loop_tags:
        // This also keeps the remainder taken below from dividing by zero.
        if (loop_tags_ == 0) {
          fail("loop_ without tags");
          return;
        }
        expect_ = Expect::loop_values;
        break;
      case Expect::loop_values: break;
    }
    if (text_field) {
      fail("a text field in a loop row, which then spans lines");
      return;
    }
    // loop_values_ counts the values before this one, so a remainder of 0 means a new row, which
    // must come first on its line. With two tags, the line "1 2 3" fails at the 3: 2 % 2 is 0, but
    // two tokens precede it. With 1 on one line and 2 on the next, 1 % 2 is 1 and the lines
    // differ, so the row is reported where it began.
    if (loop_values_ % loop_tags_ == 0) {
      if (tokens_on_line_ != 0) fail("a loop row with more values than its loop has tags");
      row_line_ = line_number_;
    } else if (line_number_ != row_line_) {
      fail("a loop row short of values", row_line_);
    }
    ++loop_values_;
  }

  // Ends what is open before a tag, a loop_ or a data_; false when it was incomplete.
  bool close_item() {
    switch (expect_) {
      case Expect::tag_value: return fail("a tag without a value", tag_line_);
      case Expect::loop_tags:
        if (loop_tags_ == 0) return fail("loop_ without tags");
        return true;
      case Expect::loop_values:
        if (loop_values_ % loop_tags_ != 0) return fail("a loop row short of values", row_line_);
        return true;
      case Expect::first_block:
      case Expect::item: return true;
    }
    return true;
  }

  void tag() {
    if (expect_ == Expect::first_block) {
      fail("a tag before the first data block");
      return;
    }
    if (expect_ == Expect::loop_tags) {
      ++loop_tags_;
      return;
    }
    if (!close_item()) return;
    expect_ = Expect::tag_value;
    // Set after close_item(), which reports a missing value at the line of the earlier tag.
    tag_line_ = line_number_;
  }

  void loop() {
    if (expect_ == Expect::first_block) {
      fail("loop_ before the first data block");
      return;
    }
    if (!close_item()) return;
    expect_ = Expect::loop_tags;
    loop_tags_ = 0;
    loop_values_ = 0;
  }

  void block() {
    if (!close_item()) return;
    expect_ = Expect::item;
  }

  void end_of_text() {
    // expect_ moved on when the field opened, so close_item() would not notice that the field is
    // still open.
    if (in_text_field_) {
      fail("a text field that is never closed", text_field_line_);
      return;
    }
    close_item();
  }

  CifCheckOptions options_;
  CifProblem problem_;
  Expect expect_ = Expect::first_block;
  std::size_t line_number_ = 0;
  std::size_t tokens_on_line_ = 0;
  bool in_text_field_ = false;
  std::size_t text_field_line_ = 0;
  std::size_t tag_line_ = 0;
  std::size_t loop_tags_ = 0;
  std::size_t loop_values_ = 0;
  std::size_t row_line_ = 0;
};

}  // namespace

CifProblem check_cif(std::string_view text, CifCheckOptions options) {
  return Checker(options).run(text);
}

}  // namespace refcif
