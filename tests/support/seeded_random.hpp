// The generator of the tests that draw many cases at random: a 64-bit linear congruential
// generator (Knuth's MMIX constants) read from its high bits, so that a seed gives the same cases
// with every compiler and standard library, and a failure found once is found again.
#pragma once

#include <cstdint>

namespace refcif::test_support {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  // 32 bits at random.
  std::uint32_t bits() {
    step();
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  // A number from 0 to bound - 1; bound is not 0.
  std::uint64_t below(std::uint64_t bound) {
    step();
    return (state_ >> 33) % bound;
  }

 private:
  void step() { state_ = state_ * 6364136223846793005ull + 1442695040888963407ull; }

  std::uint64_t state_;
};

}  // namespace refcif::test_support
