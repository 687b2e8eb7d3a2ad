// The progress line of a quiet run on a terminal: blocks converted and the share of the input
// read, redrawn a few times a second at most and cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>

#include "records/text_unit.hpp"

namespace refcif {

class ProgressLine {
 public:
  ProgressLine(bool enabled, TextUnit& input);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void block_done();

 private:
  bool enabled_;
  TextUnit& input_;
  std::uint64_t input_size_ = 0;
  std::uint64_t blocks_ = 0;
  std::chrono::steady_clock::time_point next_draw_;
};

}  // namespace refcif
