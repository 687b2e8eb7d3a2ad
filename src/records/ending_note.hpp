// The comment that ends the CIF of a conversion that stopped before its input did, so that
// neither a person nor a script takes the file for a whole one:
//   # refcif: the conversion ended here: x.ref:12: the file ends ..., after 2 complete blocks
// The report that ends the run writes it (end_with_report), and so does an interrupt that ends
// the process (the platform's handler, from the text kept ready here); both put it after the
// whole items of the CIF (begin_item in text_unit.hpp), never inside a record or an item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "records/unit_name.hpp"

namespace refcif {

// Where the note goes: the file of the unit that was named for it, as its connection stands.
struct NotedFile {
  platform::Handle handle = platform::NO_HANDLE;
  const platform::WrittenExtent* extent = nullptr;
  std::string* memory = nullptr;  // a file in memory (memory_files.hpp)
};

// The conversion of `input` begins: `input_name` is the input as given, as the note names it
// (the reports name it by its full path); `ascii`: the note is pure ASCII, as the CIF.
void start_ending_note(const UnitName& input, std::string_view input_name, bool ascii);
// The name the note gives a unit's file, as the run was given or made it ("x.err", "/dev/full",
// the table's name); until the run stops. A unit not named so is shown by its path from the
// current folder, or its full path outside it.
void note_unit_name(const UnitName& unit, std::string_view name);
// The unit whose file gets the note (nullptr: none), and that file as it is now; text_unit.cpp
// tells the note of every connection and disconnection of that unit (note_ending_in there).
void note_in_unit(const UnitName* unit, const NotedFile& file);
void noted_unit_file(const UnitName& unit, const NotedFile& file);
// Every block before the next one is written whole.
void note_complete_blocks(std::uint64_t blocks);
// The input has been read to its end: from now on only a refused write of the CIF itself gets
// a note (the file is cut), with no count.
void input_read_to_end();
// The run ends: no note from now on.
void stop_ending_note();

// For the report that ends the run, before its lines: the note with the report's reason (its
// message text `error_text`, about `unit`, with its `detail_line`), once. `refused_write`: the
// report is about a write the system refused. Where the refused write is the CIF's own, the note
// is tried once on a line of its own where the file ends, without a count (the file may end
// inside a record). True when a note with its count was written, for the line that says so.
bool write_report_note(std::string_view error_text, const UnitName& unit,
                       std::string_view detail_line, bool refused_write);
// That line: "refcif: F: the conversion ended after N complete blocks".
std::string ended_after_line();

}  // namespace refcif
