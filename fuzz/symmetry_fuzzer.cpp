// The symmetry pieces on one block: the first input byte picks a cell, the first line is the
// space-group text and every further line an atom line (each cut to 80 characters). Checked:
// every candidate setting is named back to itself, its operations start with the identity and
// are as many as gemmi's group order allows, every orbit lies between 1 and that number, the
// choice falls on a candidate, element symbols are spelt as elements are, and no warning text
// runs past its capacity.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/line_text.hpp"
#include "fuzz_support.hpp"
#include "symmetry/atom_site.hpp"
#include "symmetry/setting_choice.hpp"
#include "symmetry/site_element.hpp"
#include "symmetry/symbol_symmetry.hpp"
#include "symmetry/symmetry_warnings.hpp"

namespace {

using namespace refcif;
using fuzz::check;

constexpr UnitCell CELLS[] = {
    {5.1f, 6.2f, 7.3f, 90, 97.5f, 90},
    {4.9f, 4.9f, 5.4f, 90, 90, 120},
    {4.7f, 4.7f, 4.7f, 57.2f, 57.2f, 57.2f},
    {0, 0, 0, 0, 0, 0},
};

SymbolSymmetry symmetry;  // kept between inputs, as the run keeps it between blocks

std::string_view next_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line.substr(0, LINE_LENGTH);
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const UnitCell& cell = CELLS[data[0] % std::size(CELLS)];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const LineText symbol(next_line(rest));

  look_up_symbol(symmetry, symbol);
  const SettingCandidates& candidates = symmetry.candidates;
  check(candidates.count >= 0 && candidates.count <= MAX_SETTING_CANDIDATES, "candidate count");
  for (int i = 0; i < candidates.count; ++i) {
    const SpaceGroupSetting setting = candidates.settings[i];
    for (int j = 0; j < i; ++j) check(!(candidates.settings[j] == setting), "a candidate twice");
    const SettingCandidates named = find_setting_candidates(setting_name(setting).view());
    check(named.count == 1 && named.settings[0] == setting, "a setting's name names another");
    check(setting_number(setting) >= 1 && setting_number(setting) <= 230, "number out of range");
    const SettingOperations& operations = *symmetry.operations[i];
    check(operations.count >= 1 && operations.count <= MAX_OPERATIONS, "operation count");
    check(operations.count == operations.symmetry_count * operations.centring_count,
          "operations are not each operation under each centring");
    check(operation_text(operations.operations[0]).view() == "x,y,z",
          "the first operation is not the identity");
  }
  check(unknown_symbol_warning(symbol.trimmed()).length <= WarningText::CAPACITY, "warning length");

  const CellMetric metric = cell_metric(cell);
  SiteTally tally;
  while (!rest.empty()) {
    const std::string_view line = next_line(rest);
    AtomSite site;
    const AtomSiteRead read = read_atom_site(line, site);
    check(site.label.size() <= line.size(), "a label longer than its line");
    const ElementSymbol element = site_element(site.label, FormulaSymbols{});
    check(element.length <= 2, "element length");
    if (element.length > 0) check(is_upper(element.text[0]), "element without its capital");
    if (element.length == 2) check(is_lower(element.text[1]), "second letter not small");
    if (read == AtomSiteRead::unreadable) {
      ++tally.unreadable;
      continue;
    }
    check(site.multiplicity > 0, "a site read with no multiplicity");
    const SiteOrbits all = site_orbits(symmetry, metric, site.position);
    for (int i = 0; i < candidates.count; ++i) {
      check(all.sizes[i] >= 1 && all.sizes[i] <= symmetry.operations[i]->count,
            "orbit out of range");
    }
    const SiteOrbits tallied =
        tally_site(tally, symmetry, metric, site.multiplicity, site.position);
    for (int i = 0; i < candidates.count; ++i) {
      check(tallied.sizes[i] == 0 || tallied.sizes[i] == all.sizes[i], "a tallied orbit differs");
      check(tallied.sizes[i] != 0 || candidates.count > 1, "the one candidate's orbit left out");
    }
  }
  if (candidates.count > 0) {
    const SettingChoice choice = choose_setting(candidates, tally, cell);
    check(choice.candidate >= 0 && choice.candidate < candidates.count, "choice off the list");
    check((choice.kind == SettingChoiceKind::named) == (candidates.count == 1), "kind and count");
  }
  return 0;
}
