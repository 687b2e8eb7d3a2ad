// A small check that a CIF text is well-formed in the shape this program writes: UTF-8 (or
// ASCII) without control characters, balanced text fields, closed quoted values, bare values
// that CIF readers take bare, every tag with its value, and every loop row on one line of its
// own with one value per tag of its loop. The fuzz target of the whole conversion runs it on
// each output; it allocates nothing and stops at the first problem.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif {

struct CifCheckOptions {
  bool ascii_only = false;  // every byte below 128, as for the output of --ascii
};

struct CifProblem {
  std::size_t line = 0;   // 1-based; 0 when there is no problem
  std::string_view what;  // empty when there is no problem

  explicit operator bool() const { return !what.empty(); }
};

CifProblem check_cif(std::string_view text, CifCheckOptions options = {});

}  // namespace refcif
