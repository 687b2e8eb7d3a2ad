// Formatted transfers, both ways: output format control (format_control.hpp) and input with a
// layout (formatted_input.hpp). The check of layouts against their items is layout_check.hpp.
#pragma once

#include "records/format_control.hpp"
#include "records/formatted_input.hpp"
#include "records/layout_check.hpp"
