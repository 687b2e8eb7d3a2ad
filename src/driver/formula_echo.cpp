#include "driver/formula_echo.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "records/format_control.hpp"
#include "records/layout_check.hpp"
#include "records/record_format.hpp"

namespace refcif {

namespace {

// (" Chemical formula::", /, 24(A2, 1X, F6.2, 1X))
constexpr LayoutElement ECHO_ELEMENTS[] = {
    layout::lit(" Chemical formula::"),
    layout::slash(),
    layout::group(static_cast<int>(FORMULA_ECHO_MAX)),
    layout::Aw(2),
    layout::X(),
    layout::F(6, 2),
    layout::X(),
    layout::end_group(),
};
static_assert(edits_fit(ECHO_ELEMENTS, {ItemKind::text, ItemKind::real}, 2 * FORMULA_ECHO_MAX));
constexpr RecordFormat ECHO_FORMAT{ECHO_ELEMENTS};

constexpr std::string_view LAYOUT_HINT[] = {
    " ",
    " :: Blanks must separate element fields,",
    " :: no blanks between element and index, eg P (C H3)3",
};

void write_both(TextUnit* console, TextUnit& diagnostics, const RecordFormat& format,
                std::span<const OutputItem> items) {
  if (console != nullptr) write_formatted(*console, format, items);
  write_formatted(diagnostics, format, items);
}

}  // namespace

void echo_formula(TextUnit* console, TextUnit& diagnostics, std::span<const FormulaEntry> entries,
                  FormulaStatus status) {
  if (status > 0) {
    const std::size_t n =
        std::min({static_cast<std::size_t>(status), FORMULA_ECHO_MAX, entries.size()});
    std::array<OutputItem, 2 * FORMULA_ECHO_MAX> items;
    for (std::size_t e = 0; e < n; ++e) {
      items[2 * e] = text_item(entries[e].symbol.view());
      items[2 * e + 1] = real_item(entries[e].count);
    }
    write_both(console, diagnostics, ECHO_FORMAT, std::span<const OutputItem>(items.data(), 2 * n));
  } else if (status == FORMULA_LAYOUT_BROKEN) {
    for (const std::string_view line : LAYOUT_HINT) {
      const OutputItem item = text_item(line);
      write_both(console, diagnostics, LINE_FORMAT, std::span<const OutputItem>(&item, 1));
    }
  }
}

}  // namespace refcif
