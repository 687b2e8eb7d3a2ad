#include "driver/progress_line.hpp"

#include <algorithm>
#include <cstdio>

#include "records/error_stream.hpp"

namespace refcif {
namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(250);
// The clock is looked at only every so many blocks, to keep it off the hot path.
constexpr std::uint64_t BLOCKS_PER_CLOCK_LOOK = 64;

}  // namespace

ProgressLine::ProgressLine(bool enabled, TextUnit& input) : enabled_(enabled), input_(input) {
  if (!enabled_) return;
  input_size_ = input.connected ? platform::file_size(input.handle) : 0;
  next_draw_ = std::chrono::steady_clock::now() + REDRAW_INTERVAL;
}

ProgressLine::~ProgressLine() {
  if (enabled_) clear_status_line();
}

void ProgressLine::block_done() {
  if (!enabled_ || ++blocks_ % BLOCKS_PER_CLOCK_LOOK != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + REDRAW_INTERVAL;
  const std::uint64_t position = input_.reader.position();
  const unsigned percent =
      input_size_ > 0
          ? static_cast<unsigned>(std::min<std::uint64_t>(100, position * 100 / input_size_))
          : 0;
  char text[160];
  const int n =
      std::snprintf(text, sizeof text, "refcif: %llu blocks converted, %u%% of the input read",
                    static_cast<unsigned long long>(blocks_), percent);
  if (n > 0) show_status_line({text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1))});
}

}  // namespace refcif
