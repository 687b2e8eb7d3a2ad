// (A): a whole line as one text item, the layout of most lines the program reads and writes.
#pragma once

#include "records/layout_check.hpp"
#include "records/record_format.hpp"

namespace refcif {

inline constexpr LayoutElement LINE_ELEMENTS[] = {layout::A()};
static_assert(edits_fit(LINE_ELEMENTS, {ItemKind::text}));
inline constexpr RecordFormat LINE_FORMAT{LINE_ELEMENTS};

}  // namespace refcif
