#include "records/unit_state.hpp"

#include "platform/platform.hpp"

namespace refcif {

bool shown_on_terminal(const TextUnit& unit) { return platform::is_terminal(unit.handle); }

bool can_read_again(const TextUnit& unit) {
  return unit.kind == UnitKind::memory || platform::is_regular_file(unit.handle);
}

std::string last_failure_reason() { return platform::failure_reason(); }

}  // namespace refcif
