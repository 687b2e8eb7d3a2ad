// What the run asks of the system about its units, through the records: whether a unit's
// records are shown on a terminal, and the system's reason for a call it refused last.
#pragma once

#include <string>

#include "records/text_unit.hpp"

namespace refcif {

bool shown_on_terminal(const TextUnit& unit);
// As the system words it, e.g. "Permission denied".
std::string last_failure_reason();

}  // namespace refcif
