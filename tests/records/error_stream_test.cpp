#include "records/error_stream.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "records/memory_files.hpp"

namespace refcif {
namespace {

template <typename Operation>
std::string written_to_stderr(Operation&& operation) {
  testing::internal::CaptureStderr();
  operation();
  return testing::internal::GetCapturedStderr();
}

// Sets TERM for the scope, or unsets it.
class TermSwap {
 public:
  explicit TermSwap(const char* value) {
    if (const char* old = std::getenv("TERM")) saved_ = old;
    if (value) {
      setenv("TERM", value, 1);
    } else {
      unsetenv("TERM");
    }
  }
  ~TermSwap() {
    if (saved_) {
      setenv("TERM", saved_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(ErrorStream, AReportLineOfAnyLengthKeepsItsLineEnd) {
  for (const std::size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 600u, 5000u}) {
    const std::string text = std::string(length, 'x') + "!";
    EXPECT_EQ(written_to_stderr([&] { write_error_line(text); }), text + "\n") << length;
  }
}

// A name in a report may hold any byte: an escape sequence or a line end in it would reach the
// terminal. Tabs and bytes beyond ASCII stay as they are; the long way escapes as the short one.
TEST(ErrorStream, ControlBytesOfALineAreShownEscaped) {
  const std::string tail(600, 'z');
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"refcif: \x1b[31mred.ref", "refcif: \\x1b[31mred.ref"},
      {"a\nb\rc\x7f\x01", "a\\x0ab\\x0dc\\x7f\\x01"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"tab\tand \xC3\x85", "tab\tand \xC3\x85"},
      {"\x1b" + tail, "\\x1b" + tail},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written_to_stderr([&] { write_error_line(c.text); }), c.shown + "\n") << c.shown;
  }
}

TEST(ErrorStream, AReportTakesThePlaceOfTheStatusLine) {
  const std::string long_report(600, 'r');
  struct Case {
    const char* term;  // nullptr: not set
    std::string expected;
  };
  const Case cases[] = {
      {"xterm",
       "\rrefcif: 64 blocks\x1B[K\rrefcif: 128\x1B[K\r\x1B[Kreport\nnext\n"
       "\rrefcif: 1\x1B[K\r\x1B[K" +
           long_report + "\n\rrefcif: 2\x1B[K\r\x1B[K"},
      // Blanks over what the shorter line leaves of the longer, and over the line to clear it.
      {"dumb",
       "\rrefcif: 64 blocks\rrefcif: 128      \r           \rreport\nnext\n"
       "\rrefcif: 1\r         \r" +
           long_report + "\n\rrefcif: 2\r         \r"},
      {nullptr,
       "\rrefcif: 64 blocks\rrefcif: 128      \r           \rreport\nnext\n"
       "\rrefcif: 1\r         \r" +
           long_report + "\n\rrefcif: 2\r         \r"},
  };
  for (const Case& c : cases) {
    const TermSwap term(c.term);
    const std::string bytes = written_to_stderr([&] {
      show_status_line("refcif: 64 blocks", 17);
      show_status_line("refcif: 128", 11);
      write_error_line("report");
      write_error_line("next");
      show_status_line("refcif: 1", 9);
      write_error_line(long_report);
      show_status_line("refcif: 2", 9);
      clear_status_line();
      clear_status_line();
    });
    EXPECT_EQ(bytes, c.expected) << (c.term ? c.term : "TERM not set");
  }
}

// What an interrupt would write at the moment each line has been written, looked at from inside
// the write: the status line drawn must be cleared by it, the longer line before it too while
// that may still show, and nothing is left to write once a line has taken its place.
TEST(ErrorStream, AnInterruptRightAfterAnyWriteClearsWhatIsShown) {
  struct Seen {
    std::vector<std::string> texts;  // the interrupt's text at each write
    static void at_write(void* context) {
      static_cast<Seen*>(context)->texts.emplace_back(platform::current_interrupt_text());
    }
  };
  const auto blanks = [](std::size_t n) { return "\r" + std::string(n, ' ') + "\r"; };
  struct Case {
    const char* term;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"xterm", {"\r\x1B[K", "\r\x1B[K", "\r\x1B[K", ""}},
      // The columns shown and the two of the terminal's "^C".
      {"dumb", {blanks(19), blanks(19), blanks(13), ""}},
  };
  for (const Case& c : cases) {
    const TermSwap term(c.term);
    MemoryFiles files;
    Seen seen;
    files.error_written = Seen::at_write;
    files.written_context = &seen;
    use_memory_files(&files);
    show_status_line("refcif: 64 blocks", 17);
    show_status_line("refcif: 128", 11);
    write_error_line("report");
    write_error_line("next");
    use_memory_files(nullptr);
    EXPECT_EQ(seen.texts, c.expected) << c.term;
    EXPECT_EQ(platform::current_interrupt_text(), "") << c.term;
  }
}

}  // namespace
}  // namespace refcif
