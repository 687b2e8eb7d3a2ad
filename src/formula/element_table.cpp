/*
 * Finds an element's 1-based position by binary search over the sorted symbol table. Compile-time
 * checks guard what the search and the fixed positions rely on, so a table edit that breaks the
 * order or shifts those entries stops the build.
 */
#include "formula/element_table.hpp"

namespace refcif {

namespace {

// Negative when the key sorts before the entry. Bytes are compared unsigned, and the padding blank
// sorts below the letters, so "B " comes before "BA".
constexpr int compare_symbols(unsigned char first, unsigned char second, int position) {
  const std::string_view entry = ElementTable::symbol(position);
  const auto entry_first = static_cast<unsigned char>(entry[0]);
  const auto entry_second = static_cast<unsigned char>(entry[1]);
  if (first != entry_first) return first < entry_first ? -1 : 1;
  if (second != entry_second) return second < entry_second ? -1 : 1;
  return 0;
}

constexpr bool table_is_ascending() {
  for (int position = 2; position <= ElementTable::SIZE; ++position) {
    const std::string_view previous = ElementTable::symbol(position - 1);
    // Equality fails as well, so a duplicate symbol is rejected.
    if (compare_symbols(static_cast<unsigned char>(previous[0]),
                        static_cast<unsigned char>(previous[1]), position) >= 0)
      return false;
  }
  return true;
}

static_assert(table_is_ascending(), "the binary search needs a strictly ascending table");
static_assert(ElementTable::symbol(ElementTable::FIRST_PROBE) == "O ");
static_assert(ElementTable::symbol(LeadingElements::POSITIONS[0]) == "C " &&
              ElementTable::symbol(LeadingElements::POSITIONS[1]) == "H " &&
              ElementTable::symbol(LeadingElements::POSITIONS[2]) == "O " &&
              ElementTable::symbol(LeadingElements::POSITIONS[3]) == "N " &&
              ElementTable::symbol(LeadingElements::POSITIONS[4]) == "S " &&
              ElementTable::symbol(LeadingElements::POSITIONS[5]) == "P ");

}  // namespace

// For 'F', 'E' the probe at 65 ("O ") lowers `upper` to 64, and the next, (1 + 64) / 2 = 32, is
// "FE".
int ElementTable::find(char first, char second) {
  const auto key_first = static_cast<unsigned char>(first);
  const auto key_second = static_cast<unsigned char>(second);
  int lower = 1;
  int upper = SIZE;
  int probe = FIRST_PROBE;
  while (lower <= upper) {
    const int order = compare_symbols(key_first, key_second, probe);
    if (order == 0) return probe;
    if (order < 0) {
      upper = probe - 1;
    } else {
      lower = probe + 1;
    }
    // May become 0 once the range is empty, but the loop then ends before using it.
    probe = (lower + upper) / 2;
  }
  return 0;
}

}  // namespace refcif
