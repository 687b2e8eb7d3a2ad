// What the error stream leaves on a terminal: the lines that stay, and what stands on the last
// line, which no line end has closed. A carriage return goes back to the line's start, the
// sequence ESC [ K erases to its end, and every other byte takes one column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace refcif::fuzz {

struct Screen {
  // The lines that stay, without the blanks at their ends, one after another in `text`: a string
  // each would be an allocation a line.
  std::string text;
  std::vector<std::size_t> ends;  // where each line ends in `text`
  std::string current;

  std::vector<std::string_view> lines() const;
};

class Terminal {
 public:
  void feed(std::string_view bytes);
  const Screen& screen() const { return screen_; }
  Screen take_screen() { return std::move(screen_); }
  // The last line once an interrupt from the keyboard has come now: the terminal's echo "^C" at
  // the cursor, then `interrupt_text`, which the program writes on its way out.
  std::string line_after_interrupt(std::string_view interrupt_text) const;

 private:
  Screen screen_;
  std::size_t column_ = 0;
};

// Blanks only, or nothing.
bool is_blank(std::string_view line);

}  // namespace refcif::fuzz
