// Formatted transfers: a layout and a list of items, to or from a text unit or a text in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/fixed_text.hpp"
#include "records/record_format.hpp"
#include "records/text_unit.hpp"

namespace refcif {

enum class ItemKind : std::uint8_t { text, characters, real, integer };

// One output item. `characters` is an array of single characters: it counts as `length` text
// items of one character each, as when a loop lists the characters of a text.
struct OutputItem {
  ItemKind kind = ItemKind::text;
  const char* text = nullptr;
  std::size_t length = 0;
  float real = 0.0f;
  std::int32_t integer = 0;
};

inline OutputItem text_item(std::string_view text) {
  return {ItemKind::text, text.data(), text.size()};
}
inline OutputItem character_items(std::string_view text) {
  return {ItemKind::characters, text.data(), text.size()};
}
inline OutputItem real_item(float value) { return {ItemKind::real, nullptr, 0, value}; }
inline OutputItem integer_item(std::int32_t value) {
  return {ItemKind::integer, nullptr, 0, 0.0f, value};
}

// One input item: a text that a text field fills, blank-padded.
struct InputItem {
  char* text;
  std::size_t length;
};

enum class ReadStatus { ok, end_of_file, failed };

// The longest record an output transfer builds; the program's layouts stay far below it.
inline constexpr std::size_t RECORD_CAPACITY = 4096;

// Writes one or more records; each is sent the moment it is complete, in one write.
void write_formatted(TextUnit& unit, const RecordFormat& format, std::span<const OutputItem> items);

// Reads exactly one record. Without `handles_failure` the end of the file or a failed read ends
// the run with the fatal report; with it, the condition is returned and nothing is reported.
ReadStatus read_formatted(TextUnit& unit, const RecordFormat& format,
                          std::span<const InputItem> items, bool handles_failure);

// Writes one record into a text in memory, blank-filled first.
void write_internal(char* target, std::size_t length, const RecordFormat& format,
                    std::span<const OutputItem> items);

// (A): a whole line as one text item, the layout of most lines the program reads and writes.
inline constexpr LayoutElement LINE_ELEMENTS[] = {layout::A()};
inline constexpr RecordFormat LINE_FORMAT{LINE_ELEMENTS};

// Reads one line into a text with the layout (A): cut to its length or padded with blanks.
template <std::size_t N>
ReadStatus read_line(TextUnit& unit, FixedText<N>& target, bool handles_failure) {
  const InputItem item{target.data(), N};
  return read_formatted(unit, LINE_FORMAT, {&item, 1}, handles_failure);
}

}  // namespace refcif
