// The walk of format control over a layout, shared by the output transfers and by the check that
// is made when the program is built: which element comes next, how often a group repeats, and
// where the layout starts again when items are left at its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "records/record_format.hpp"

namespace refcif {

// Groups nest at most this deep; a deeper group is passed over like one that repeats zero times.
inline constexpr int MAX_GROUP_DEPTH = 8;

// Walks the layout, handing each data edit to `steps` while items are left. Steps provides
// items_left(), edit(element, most) for the next item, literal(text), skip(columns),
// no_line_end(), and end_record(), which sends the record being built and begins the next.
// edit may take a run of up to `most` items under one repeated edit at once, and says how many.
// Reversion, groups that repeat zero times and nesting are the layout language's; no layout of
// the program reaches any of them.
template <typename Steps>
constexpr void walk_format(std::span<const LayoutElement> elements, Steps& steps) {
  // Each level is set when its group opens, before it is read.
  std::size_t group_begin[MAX_GROUP_DEPTH];
  int group_left[MAX_GROUP_DEPTH];
  int depth = 0;
  std::size_t index = 0;
  bool item_taken_this_pass = false;
  for (;;) {
    if (index == elements.size()) {
      // A layout without data edits cannot take the items left; stop rather than loop.
      if (!steps.items_left() || !item_taken_this_pass) break;
      steps.end_record();
      index = reversion_point(elements);  // found only when needed: most layouts never revert
      depth = 0;
      item_taken_this_pass = false;
      continue;
    }
    const LayoutElement& element = elements[index];
    switch (element.kind) {
      case EditKind::literal: steps.literal(element.literal); break;
      case EditKind::text:
      case EditKind::text_width:
      case EditKind::fixed:
      case EditKind::integer:
        for (int r = 0; r < element.repeat;) {
          if (!steps.items_left()) {
            steps.end_record();
            return;
          }
          r += steps.edit(element, element.repeat - r);
          item_taken_this_pass = true;
        }
        break;
      case EditKind::skip: steps.skip(std::max(element.repeat, 0)); break;
      case EditKind::record_break: steps.end_record(); break;
      case EditKind::no_line_end: steps.no_line_end(); break;
      case EditKind::group_begin:
        if (depth < MAX_GROUP_DEPTH && element.repeat > 0) {
          group_begin[depth] = index;
          group_left[depth++] = element.repeat;
          break;
        }
        for (int level = 0; index < elements.size();) {  // passed over, to its closing ")"
          level += elements[index].kind == EditKind::group_begin;
          level -= elements[index++].kind == EditKind::group_end;
          if (level == 0) break;
        }
        continue;
      case EditKind::group_end:
        if (depth > 0 && --group_left[depth - 1] > 0) {
          index = group_begin[depth - 1] + 1;
          continue;
        }
        if (depth > 0) --depth;
        break;
    }
    ++index;
  }
  steps.end_record();
}

}  // namespace refcif
