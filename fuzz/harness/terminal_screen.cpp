#include "harness/terminal_screen.hpp"

#include <algorithm>

namespace refcif::fuzz {

constexpr std::string_view ERASE_TO_END = "\033[K";

std::vector<std::string_view> Screen::lines() const {
  std::vector<std::string_view> views;
  views.reserve(ends.size());
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    views.push_back(std::string_view(text).substr(start, end - start));
    start = end;
  }
  return views;
}

// Each write of the program holds whole sequences.
void Terminal::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      const std::size_t last = screen_.current.find_last_not_of(' ');
      if (last != std::string::npos) screen_.text.append(screen_.current, 0, last + 1);
      screen_.ends.push_back(screen_.text.size());
      screen_.current.clear();
      column_ = 0;
    } else if (c == '\033' && bytes.substr(i, 3) == ERASE_TO_END) {
      screen_.current.resize(std::min(column_, screen_.current.size()));
      i += 2;
    } else {
      // The run of ordinary bytes from here, drawn at once.
      std::size_t end = i + 1;
      while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\033')
        ++end;
      const std::size_t count = end - i;
      if (column_ + count > screen_.current.size()) screen_.current.resize(column_ + count, ' ');
      screen_.current.replace(column_, count, bytes.data() + i, count);
      column_ += count;
      i = end - 1;
    }
  }
}

std::string Terminal::line_after_interrupt(std::string_view interrupt_text) const {
  // The last line only: the lines that stay, however many, play no part.
  Terminal after;
  after.screen_.current = screen_.current;
  after.column_ = column_;
  after.feed("^C");
  after.feed(interrupt_text);
  return after.screen_.current;
}

bool is_blank(std::string_view line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace refcif::fuzz
