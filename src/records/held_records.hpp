// Records for regular files, held back and then written one call each, straight after one
// another. Each record is still one write, and the writes come in the same order as when every
// record is written at once: what is held is written before any write that is not held (the
// console, a pipe, a report), and at the end of a run. A room that fills up is handed to a
// second thread, the writer, which writes it while the program fills another: the program's own
// work for the records is then done beside the system calls instead of between them. Where the
// system gives no thread, the program writes the room itself.
#pragma once

#include <cstddef>

namespace refcif {

struct TextUnit;

// The room: records of up to HELD_RECORD_MAX bytes are held, larger ones written at once.
inline constexpr std::size_t HELD_BYTES = 64 * 1024;
inline constexpr std::size_t HELD_RECORDS = 2048;
inline constexpr std::size_t HELD_RECORD_MAX = 16 * 1024;

// Writes the record for `unit` (connected, for writing, to a regular file) or holds it, writing
// what is held first when the room is full.
void hold_record(TextUnit& unit, const char* bytes, std::size_t count);
// Holds a line of the error stream, which is a regular file (see error_stream.hpp). A failure to
// write it is not reported, as for every line of the error stream.
void hold_error_record(const char* bytes, std::size_t count);
// Writes what is held, in order, and waits for the writer to have written what it was handed.
// When the system refuses a record, the records after it are dropped (as they would never have
// been written) and its unit's report ends the run.
void write_held_records();
// The same, and ends the writer thread (see platform::start_writer), whose next room starts a
// new one: before a file is opened or closed, since the thread writes to the files that were
// open when it started.
void end_writer();
// Room in the held records for the next record of `unit`, of at most `count` bytes, to be
// written there and then held with hold_written; nullptr when the unit's records are not held
// (send_record then writes it), or the record is too long to be held.
char* record_room(TextUnit& unit, std::size_t count);
void hold_written(std::size_t count);
// The same room for the next line of the error stream; nullptr when it is too long to be held.
char* error_record_room(std::size_t count);
// Room for up to `rows` records of `size` bytes each, one after another, for `unit`: how many
// (at least one), with `room` where the first goes, to be held with hold_rows; 0 when the unit's
// records are not held or the records are too long to be held.
std::size_t rows_room(TextUnit& unit, std::size_t size, std::size_t rows, char*& room);
void hold_rows(std::size_t rows, std::size_t size);
// Whether records of `unit` are held.
bool holds_records_of(const TextUnit& unit);

}  // namespace refcif
