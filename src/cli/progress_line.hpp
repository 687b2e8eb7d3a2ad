// The progress line of a quiet run on a terminal (the input, its place among the NAMEs, blocks
// converted and the share read), redrawn a few times a second at most, and the summary line that
// stays when a NAME is done. The texts are made by pure functions of a given terminal width.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_builder.hpp"
#include "records/text_unit.hpp"

namespace refcif {

struct ProgressState {
  std::string_view input;  // the input's name as the user gave it
  std::size_t place = 1;   // among `count` NAMEs; shown when there are several
  std::size_t count = 1;
  std::uint64_t blocks = 0;
  int percent = -1;  // of the input read; -1 when its size is not known
};

// The width assumed when the terminal cannot be asked.
inline constexpr int DEFAULT_TERMINAL_COLUMNS = 80;
inline constexpr std::size_t PROGRESS_CAPACITY = 512;

struct ProgressText {
  TextBuilder<PROGRESS_CAPACITY> text;
  std::size_t columns = 0;  // on the terminal
  std::string_view view() const { return text.view(); }
};

// "refcif: [3/12] quartz.ref: 12160 blocks, 6%" in at most `width` - 3 columns and
// PROGRESS_CAPACITY bytes: a name too long for either loses its front to "...", whole characters
// at a time, and is left out when even that does not fit, then the share goes, then the line is
// cut. Control characters and bytes that are not UTF-8 show as '?'; a character
// of several bytes counts two columns, as the widest do.
void format_progress(const ProgressState& state, int width, ProgressText& out);

// "refcif: quartz.ref: 14 blocks -> quartz.cif", and ", 2 warnings" when there were warnings.
// `blocks` counts the data blocks of the output, `refused` those of them that are stubs of a
// block given up (-k): "typo.ref: 14 blocks, 1 refused -> typo.cif".
std::string format_summary(std::string_view input, std::string_view output, std::uint64_t blocks,
                           std::uint64_t warnings, std::uint64_t refused = 0);

class ProgressLine {
 public:
  // Draws nothing unless `enabled`. The state's text must outlive the line.
  ProgressLine(bool enabled, const ProgressState& state, const TextUnit& input);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void block_done();

 private:
  bool enabled_;
  ProgressState state_;
  const TextUnit& input_;
  std::uint64_t input_size_ = 0;
  std::chrono::steady_clock::time_point next_draw_;
  ProgressText text_;
};

}  // namespace refcif
