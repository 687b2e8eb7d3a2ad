// What the symmetry check of --explicit keeps from run to run (symmetry/block_symmetry.hpp), for
// whoever makes many runs to give each of them: a batch of NAMEs, or a process that makes many
// batches. A symbol one run looked up, and the operations it built, then cost the next nothing.
#pragma once

#include <memory>

#include "run/run_request.hpp"

namespace refcif {

class KeptSymmetry {
 public:
  KeptSymmetry();
  ~KeptSymmetry();
  KeptSymmetry(const KeptSymmetry&) = delete;
  KeptSymmetry& operator=(const KeptSymmetry&) = delete;
  // Made at the first use; valid as long as this object.
  SymmetryKept* get();

 private:
  std::unique_ptr<SymmetryKept> kept_;
};

}  // namespace refcif
