#include "run/formula_echo.hpp"

#include <algorithm>
#include <string_view>

#include "records/record_line.hpp"

namespace refcif {

namespace {

// (" Chemical formula::", /, 24(A2, 1X, F6.2, 1X)): the heading, then one record of the
// entries. Format control would leave the last entry's 1X unwritten, since no field follows it.
constexpr std::string_view HEADING_RECORD = " Chemical formula::\r\n";

constexpr std::string_view LAYOUT_HINT[] = {
    " \r\n",
    " :: Blanks must separate element fields,\r\n",
    " :: no blanks between element and index, eg P (C H3)3\r\n",
};

// One transfer's records, each made once: all of them to the console, then to the diagnostics
// unit, as two transfers of the same layout would write them.
void send_both(TextUnit* console, TextUnit& diagnostics,
               std::span<const std::string_view> records) {
  if (console != nullptr) {
    for (const std::string_view record : records)
      send_record(*console, record.data(), record.size());
  }
  for (const std::string_view record : records)
    send_record(diagnostics, record.data(), record.size());
}

}  // namespace

void echo_formula(TextUnit* console, TextUnit& diagnostics, std::span<const FormulaEntry> entries,
                  FormulaStatus status) {
  if (status > 0) {
    const std::size_t n =
        std::min({static_cast<std::size_t>(status), FORMULA_ECHO_MAX, entries.size()});
    RecordLine line;
    for (std::size_t e = 0; e < n; ++e) {
      line.text(entries[e].symbol.view(), 2).skip(1).fixed(entries[e].count, 6, 2).skip(1);
    }
    const std::string_view records[] = {HEADING_RECORD, line.bytes()};
    send_both(console, diagnostics, records);
  } else if (status == FORMULA_LAYOUT_BROKEN) {
    // Three transfers of one record each: the two units take turns.
    for (const std::string_view& record : LAYOUT_HINT)
      send_both(console, diagnostics, {&record, 1});
  }
}

}  // namespace refcif
