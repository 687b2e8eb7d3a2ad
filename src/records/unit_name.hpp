// What a report says of a unit: its number, its kind and the full path of its file. Text units
// are unit names with a connection (text_unit.hpp); the reports and the collected records need
// only the name, so they stand below the units.
#pragma once

#include <string>

namespace refcif {

enum class UnitKind { console, file, memory };

// The console units keep the numbers and the Windows device names (CONIN$, CONOUT$) that their
// reports have always shown, on every platform, so that a report reads the same everywhere.
inline constexpr int CONSOLE_INPUT_UNIT = -4;
inline constexpr int CONSOLE_OUTPUT_UNIT = -1;

struct UnitName {
  int number;
  UnitKind kind = UnitKind::file;
  std::string path;  // full path name, for reports
};

}  // namespace refcif
