#include "run/kept_symmetry.hpp"

#include "symmetry/block_symmetry.hpp"

namespace refcif {

KeptSymmetry::KeptSymmetry() = default;
KeptSymmetry::~KeptSymmetry() = default;

SymmetryKept* KeptSymmetry::get() {
  if (!kept_) kept_ = std::make_unique<SymmetryKept>();
  return kept_.get();
}

}  // namespace refcif
