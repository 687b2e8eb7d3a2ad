// What the run asks of the system about its units, through the records: whether a unit's
// records are shown on a terminal, and the system's reason for a call it refused last.
#pragma once

#include <string>

#include "records/text_unit.hpp"

namespace refcif {

bool shown_on_terminal(const TextUnit& unit);
// Whether what the unit reads can be read again from a mark (a memory unit or a regular file,
// not a pipe or a terminal).
bool can_read_again(const TextUnit& unit);
// As the system words it, e.g. "Permission denied".
std::string last_failure_reason();

}  // namespace refcif
