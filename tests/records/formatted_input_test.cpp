#include "records/formatted_input.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "common/fast_paths.hpp"
#include "records/fatal_report.hpp"
#include "records/format_control.hpp"
#include "records/text_unit.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

using test_support::Ended;
using test_support::run_to_end;

constexpr LayoutElement LINE[] = {layout::A()};

// Both ways: a line found whole in the buffer and copied, and the reader's steps.
TEST(FormattedInput, ReadCutsAndPadsLines) {
  const std::string thirty = "123456789012345678901234567890";
  const std::string bytes =
      "abc\r\n" + thirty + "\n" + thirty.substr(0, 20) + "\r\nnext\n\n   \r\n\ttab\na\rb\r\nlast";
  const std::string expected[] = {
      "abc" + std::string(17, ' '),   thirty.substr(0, 20),          thirty.substr(0, 20),
      "next" + std::string(16, ' '),  std::string(20, ' '),          std::string(20, ' '),
      "\ttab" + std::string(16, ' '), "a\rb" + std::string(17, ' '), "last" + std::string(16, ' '),
  };
  for (const Paths paths : {Paths::fast, Paths::plain}) {
    chosen_paths = paths;
    TextUnit unit(25, bytes, "in.ref");
    for (const std::string& line : expected) {
      char text[20];
      std::fill(std::begin(text), std::end(text), '#');
      const InputItem items[] = {{text, sizeof text}};
      std::size_t filled = 0;
      ASSERT_EQ(read_line_text(unit, items[0], OnFailure::end_run, filled), ReadStatus::ok) << line;
      EXPECT_EQ(std::string_view(text, sizeof text), line);
      EXPECT_EQ(unit.reader.line(), static_cast<std::uint64_t>(&line - expected + 1));
    }
    char text[20];
    const InputItem items[] = {{text, sizeof text}};
    std::size_t filled = 0;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(read_line_text(unit, items[0], OnFailure::return_status, filled),
                ReadStatus::end_of_file);
    }
  }
  chosen_paths = Paths::fast;
}

TEST(FormattedInput, ReadOfFourCharacterAnswer) {
  TextUnit unit(CONSOLE_INPUT_UNIT, "n\r\nYES PLEASE\r\n", "CONIN$");
  FixedText<4> answer;
  ASSERT_EQ(read_line(unit, answer, OnFailure::end_run), ReadStatus::ok);
  EXPECT_EQ(answer.view(), "n   ");
  ASSERT_EQ(read_line(unit, answer, OnFailure::end_run), ReadStatus::ok);
  EXPECT_EQ(answer.view(), "YES ");
}

TEST(FormattedInput, ReadOfByte26EndsTheFile) {
  for (const Paths paths : {Paths::fast, Paths::plain}) {
    chosen_paths = paths;
    TextUnit unit(25, "first\r\n\x1a\r\nhidden\r\n", "in.ref");
    FixedText<8> text;
    ASSERT_EQ(read_line(unit, text, OnFailure::return_status), ReadStatus::ok);
    EXPECT_EQ(read_line(unit, text, OnFailure::return_status), ReadStatus::end_of_file);
  }
  chosen_paths = Paths::fast;
}

TEST(FormattedInput, EndOfFileEndsTheRunUnlessReturned) {
  TextUnit unit(25, "only\n", "/data/in.ref");
  FixedText<8> text;
  ASSERT_EQ(read_line(unit, text, OnFailure::end_run), ReadStatus::ok);
  EXPECT_EQ(read_line(unit, text, OnFailure::return_status), ReadStatus::end_of_file);
  const Ended end = run_to_end([&] { read_line(unit, text, OnFailure::end_run); });
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.status, 3221225496u);
  EXPECT_EQ(end.report,
            "refcif: severe (24): end-of-file during read, unit 25, file /data/in.ref\n");
}

// Puts another file in place of a standard stream for the scope.
class StreamSwap {
 public:
  StreamSwap(int stream, const char* path, int flags) : stream_(stream), saved_(dup(stream)) {
    const int replacement = ::open(path, flags);
    EXPECT_GE(replacement, 0) << path;
    dup2(replacement, stream_);
    ::close(replacement);
  }
  ~StreamSwap() {
    dup2(saved_, stream_);
    ::close(saved_);
  }

 private:
  int stream_;
  int saved_;
};

TEST(ConsoleReports, ConsoleUnitsReportTheirOwnNames) {
  char text[20];
  const InputItem items[] = {{text, sizeof text}};
  std::size_t filled = 0;
  {
    TextUnit console(CONSOLE_INPUT_UNIT);
    const StreamSwap empty_input(STDIN_FILENO, "/dev/null", O_RDONLY);
    connect_console_input(console);
    EXPECT_EQ(read_line_text(console, items[0], OnFailure::return_status, filled),
              ReadStatus::end_of_file);
    const Ended end =
        run_to_end([&] { read_line_text(console, items[0], OnFailure::end_run, filled); });
    EXPECT_EQ(end.status, 3221225496u);
    EXPECT_EQ(end.report, "refcif: severe (24): end-of-file during read, unit -4, file CONIN$\n");
  }
  {
    TextUnit console(CONSOLE_INPUT_UNIT);
    const StreamSwap unreadable_input(STDIN_FILENO, "/dev/null", O_WRONLY);
    connect_console_input(console);
    const Ended end =
        run_to_end([&] { read_line_text(console, items[0], OnFailure::end_run, filled); });
    EXPECT_EQ(end.status, fatal_status(IoError::read_failure));
    EXPECT_EQ(end.report, "refcif: severe (39): error during read, unit -4, file CONIN$\n");
  }
  {
    TextUnit console(CONSOLE_OUTPUT_UNIT);
    Ended end;
    {
      // Nothing may be printed while the standard output is swapped.
      const StreamSwap full_output(STDOUT_FILENO, "/dev/full", O_WRONLY);
      connect_console_output(console);
      const OutputItem line[] = {text_item("echo")};
      end = run_to_end([&] { write_formatted(console, RecordFormat{LINE}, line); });
    }
    EXPECT_EQ(end.status, fatal_status(IoError::write_failure));
    EXPECT_EQ(end.report, "refcif: severe (38): error during write, unit -1, file CONOUT$\n");
  }
}

}  // namespace
}  // namespace refcif
