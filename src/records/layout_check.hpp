// The check, made when the program is built, that a layout fits the items its caller hands it:
// a static_assert beside each layout. So no transfer meets an item that its edit cannot take,
// and a field of asterisks means one thing only, a value too wide for its field.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "records/format_walk.hpp"
#include "records/record_format.hpp"

namespace refcif {
namespace layout_check {

// Every width and count positive, decimals below the width, groups balanced and nested no
// deeper than format control follows them.
constexpr bool well_formed(std::span<const LayoutElement> elements) {
  int depth = 0;
  for (const LayoutElement& e : elements) {
    const bool counted = e.repeat >= 1;
    switch (e.kind) {
      case EditKind::literal:
      case EditKind::record_break:
      case EditKind::no_line_end: break;
      case EditKind::text:
      case EditKind::skip:
        if (!counted) return false;
        break;
      case EditKind::text_width:
      case EditKind::integer:
        if (!counted || e.width < 1) return false;
        break;
      case EditKind::fixed:
        if (!counted || e.width < 1 || e.decimals < 0 || e.decimals >= e.width) return false;
        break;
      case EditKind::group_begin:
        if (e.repeat < 0 || ++depth > MAX_GROUP_DEPTH) return false;
        break;
      case EditKind::group_end:
        if (--depth < 0) return false;
        break;
    }
  }
  return depth == 0;
}

// Format control's walk with items whose kinds follow `kinds` over and over.
struct Steps {
  std::initializer_list<ItemKind> kinds;
  std::size_t count;
  std::size_t next = 0;
  bool fits = true;

  constexpr bool items_left() const { return next < count; }
  constexpr int edit(const LayoutElement& element, int) {
    fits = fits && edit_takes(element.kind, kinds.begin()[next % kinds.size()]);
    ++next;
    return 1;
  }
  constexpr void literal(std::string_view) {}
  constexpr void skip(int) {}
  constexpr void no_line_end() {}
  constexpr void end_record() {}
};

}  // namespace layout_check

// True when the layout is well formed and format control, walking it with `count` items whose
// kinds follow `kinds` over and over, hands every item to an edit that takes its kind. `count`
// is the most items a caller gives: fewer meet the first of the same edits.
consteval bool edits_fit(std::span<const LayoutElement> layout,
                         std::initializer_list<ItemKind> kinds, std::size_t count) {
  if (!layout_check::well_formed(layout) || (count > 0 && kinds.size() == 0)) return false;
  layout_check::Steps steps{kinds, count};
  walk_format(layout, steps);
  return steps.fits && steps.next == count;
}

// The same for exactly one item of each kind listed.
consteval bool edits_fit(std::span<const LayoutElement> layout,
                         std::initializer_list<ItemKind> kinds) {
  return edits_fit(layout, kinds, kinds.size());
}

}  // namespace refcif
