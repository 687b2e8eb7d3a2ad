// Record layouts, fixed when the program is built. A layout is a constant array of elements;
// nothing is parsed at run time, and layout_check.hpp checks each against its items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace refcif {

enum class EditKind : std::uint8_t {
  literal,       // "text"
  text,          // A: as wide as its item
  text_width,    // Aw
  fixed,         // Fw.d
  integer,       // Iw
  skip,          // 1X
  record_break,  // /
  no_line_end,   // $
  group_begin,   // n(
  group_end,     // )
};

struct LayoutElement {
  EditKind kind;
  int repeat = 1;  // a count before the element, or the count of a group
  int width = 0;
  int decimals = 0;
  std::string_view literal = {};
};

struct RecordFormat {
  std::span<const LayoutElement> elements;
};

// The kinds of item a transfer hands its data edits. `characters` is an array of single
// characters, which counts as that many text items of one character.
enum class ItemKind : std::uint8_t { text, characters, real, integer };

constexpr bool is_data_edit(EditKind kind) {
  return kind == EditKind::text || kind == EditKind::text_width || kind == EditKind::fixed ||
         kind == EditKind::integer;
}

// A and Aw take texts, F reals and I integers.
constexpr bool edit_takes(EditKind edit, ItemKind item) {
  switch (edit) {
    case EditKind::text:
    case EditKind::text_width: return item == ItemKind::text || item == ItemKind::characters;
    case EditKind::fixed: return item == ItemKind::real;
    case EditKind::integer: return item == ItemKind::integer;
    default: return false;
  }
}

// Reversion restarts at the last top-level group, or at the first element when there is none.
constexpr std::size_t reversion_point(std::span<const LayoutElement> elements) {
  std::size_t point = 0;
  int depth = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].kind == EditKind::group_begin && depth++ == 0) point = i;
    if (elements[i].kind == EditKind::group_end && depth > 0) --depth;
  }
  return point;
}

namespace layout {
constexpr LayoutElement lit(std::string_view text) { return {EditKind::literal, 1, 0, 0, text}; }
constexpr LayoutElement A(int repeat = 1) { return {EditKind::text, repeat}; }
constexpr LayoutElement Aw(int width, int repeat = 1) {
  return {EditKind::text_width, repeat, width};
}
constexpr LayoutElement F(int width, int decimals, int repeat = 1) {
  return {EditKind::fixed, repeat, width, decimals};
}
constexpr LayoutElement I(int width, int repeat = 1) { return {EditKind::integer, repeat, width}; }
constexpr LayoutElement X(int count = 1) { return {EditKind::skip, count}; }
constexpr LayoutElement slash() { return {EditKind::record_break}; }
constexpr LayoutElement dollar() { return {EditKind::no_line_end}; }
constexpr LayoutElement group(int count) { return {EditKind::group_begin, count}; }
constexpr LayoutElement end_group() { return {EditKind::group_end}; }
}  // namespace layout

}  // namespace refcif
