// Record layouts, fixed when the program is built. A layout is a constant array of elements;
// nothing is parsed at run time.
#pragma once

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
