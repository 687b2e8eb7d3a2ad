// Every status a run or the program can end with, in one place.
#pragma once

#include <cstdint>

namespace refcif {

inline constexpr std::uint32_t RUN_OK = 0;
// An existing .cif was not replaced, since nobody was there to answer the question.
inline constexpr std::uint32_t RUN_NOT_REPLACED = 1;
inline constexpr std::uint32_t USAGE_ERROR_STATUS = 2;
// Converted, with warnings: a cell that is certainly wrong, or one with no real volume (the
// square-root report).
inline constexpr std::uint32_t RUN_WITH_WARNINGS = 3;
// A fatal report's status is its error number with the two top bits set: the Windows form of
// a run-time error status, kept whole on Windows; POSIX systems keep its low byte, the number.
inline constexpr std::uint32_t FATAL_STATUS_BASE = 0xC000'0000u;

}  // namespace refcif
