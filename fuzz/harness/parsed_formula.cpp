#include "harness/parsed_formula.hpp"

#include <cstddef>
#include <functional>

#include "harness/text_compare.hpp"

namespace refcif::fuzz {

ParsedFormula parsed_formula(std::string_view line) {
  struct Slot {
    bool used = false;
    LineText line;
    ParsedFormula parsed;
  };
  // Each line in the slot its hash names, the table made once: nothing allocated from execution
  // to execution.
  constexpr std::size_t SLOTS = 1024;
  static Slot* const slots = new Slot[SLOTS]();
  const LineText key(line);
  Slot& slot = slots[std::hash<std::string_view>()(key.view()) % SLOTS];
  if (!slot.used || !same_text(slot.line.view(), key.view())) {
    slot.used = true;
    slot.line = key;
    slot.parsed = ParsedFormula();
    slot.parsed.text = key;
    slot.parsed.status = parse_formula(slot.parsed.text, slot.parsed.entries);
  }
  return slot.parsed;
}

}  // namespace refcif::fuzz
