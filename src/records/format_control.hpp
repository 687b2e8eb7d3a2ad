// Output transfers: a layout and a list of items, edited into records that go to a text unit.
// Format control hands each data edit the next item, carries out the control elements (literals,
// skips, record breaks, no line end) itself, and sends each record the moment it is complete, in
// one write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "records/line_layout.hpp"
#include "records/record_format.hpp"
#include "records/text_unit.hpp"

namespace refcif {

// One output item. A `characters` item stands for `length` text items of one character each,
// as when a loop lists the characters of a text.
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
// Counts as text.size() items, one per character, for a repeated one-character edit (80A1).
inline OutputItem one_item_per_character(std::string_view text) {
  return {ItemKind::characters, text.data(), text.size()};
}
inline OutputItem real_item(float value) { return {ItemKind::real, nullptr, 0, value}; }
inline OutputItem integer_item(std::int32_t value) {
  return {ItemKind::integer, nullptr, 0, 0.0f, value};
}

// Writes one or more records to the unit. The layout has been checked against these items by
// edits_fit (layout_check.hpp) where it stands.
void write_formatted(TextUnit& unit, const RecordFormat& format, std::span<const OutputItem> items);

}  // namespace refcif
