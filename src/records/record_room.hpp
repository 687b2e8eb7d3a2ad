// Room for records made in place: a copy that makes many rows writes them straight into what
// a unit collects (-B) instead of making each elsewhere and sending it.
#pragma once

#include <cstddef>
#include <string_view>

#include "records/text_unit.hpp"

namespace refcif {

// Room for the next record of `unit`, of at most `count` bytes, to be put there and then sent
// with record_written; nullptr when the unit does not collect: the caller then makes the record
// elsewhere and sends it with send_record.
char* record_room(TextUnit& unit, std::size_t count);
void record_written(TextUnit& unit, std::size_t count);
// Room for up to `rows` records of `size` bytes each, one after another: how many (at least one),
// with `room` where the first goes, to be sent with rows_written; 0 when the unit does not
// collect.
std::size_t rows_room(TextUnit& unit, std::size_t size, std::size_t rows, char*& room);
void rows_written(TextUnit& unit, std::size_t rows, std::size_t size);

// Records one after another, each ending in a line feed, sent as send_record sends each: where
// the unit collects (-B), put in its room in one copy; else one write each.
void send_records(TextUnit& unit, std::string_view records);

// Writes what every unit collected; a refusal ends the run with its unit's report.
void write_collected_records_or_report();
// Ends the collecting of -B: what the standard streams collected is written, and a refusal
// ends the run with the report of their unit.
void stop_collecting_or_report();

}  // namespace refcif
