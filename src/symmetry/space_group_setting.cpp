#include "symmetry/space_group_setting.hpp"

#include <algorithm>
#include <cassert>
#include <gemmi/symmetry.hpp>
#include <iterator>
#include <string>
#include <utility>

#include "common/ascii_classes.hpp"
#include "common/line_text.hpp"

namespace refcif {
namespace {

using gemmi::SpaceGroup;

constexpr std::size_t TABLE_SIZE = std::size(gemmi::spacegroup_tables::main);
static_assert(TABLE_SIZE < 32768, "a row must fit SpaceGroupSetting::row");

const SpaceGroup& table_row(SpaceGroupSetting setting) {
  assert(setting.row >= 0 && static_cast<std::size_t>(setting.row) < TABLE_SIZE);
  return gemmi::spacegroup_tables::main[setting.row];
}

SpaceGroupSetting setting_of(const SpaceGroup& group) {
  return {static_cast<std::int16_t>(&group - gemmi::spacegroup_tables::main)};
}

// gemmi reads a '_' inside a symbol as a blank, so this lookup does too.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '_'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// A symbol spelt afresh; a typed symbol is at most one line long, and every spelling made from
// it stays below twice that.
using Spelling = TextBuilder<2 * LINE_LENGTH + 16>;

// The parts of a symbol between blanks.
struct Parts {
  std::string_view items[LINE_LENGTH];
  int count = 0;
};

Parts split_at_blanks(std::string_view text) {
  Parts parts;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) {
      assert(parts.count < static_cast<int>(std::size(parts.items)));
      parts.items[parts.count++] = text.substr(start, i - start);
    }
  }
  return parts;
}

// How the parts after the lattice letter are read: as typed, or cut down from a full symbol to
// the short one, which the table holds ("P 4/m 2/m 2/m" to "P 4/m m m", "F 4/m -3 2/m" to
// "F m -3 m").
enum class FullSymbol { as_typed, short_after_first, short_all };

std::string_view plane_only(std::string_view part) {
  const std::size_t slash = part.find('/');
  return slash == std::string_view::npos ? part : part.substr(slash + 1);
}

// The parts after the lattice letter without blanks and in lower case, the old cubic spelling
// without the bar ("m3m", "a3d") turned into the table's ("m-3m", "a-3d").
Spelling compact_rest(const Parts& rest, FullSymbol reading) {
  Spelling compact;
  for (int i = 0; i < rest.count; ++i) {
    const bool shortened =
        reading == FullSymbol::short_all || (reading == FullSymbol::short_after_first && i > 0);
    for (char c : shortened ? plane_only(rest.items[i]) : rest.items[i])
      compact.append(ascii_lower(c));
  }
  const std::string_view text = compact.view();
  if (text.size() >= 2 && std::string_view("mnad").find(text[0]) != std::string_view::npos &&
      text[1] == '3') {
    Spelling barred;
    barred.append(text[0]);
    barred.append('-');
    barred.append(text.substr(1));
    return barred;
  }
  return compact;
}

// "2", "21", "m", "c", "2/m", "21/c" ...: the one part of a short monoclinic symbol.
bool is_short_monoclinic(std::string_view rest) {
  std::size_t i = rest.starts_with("21") ? 2 : rest.starts_with('2') ? 1 : 0;
  if (i == rest.size()) return i > 0;
  if (i > 0) {
    if (rest[i] != '/') return false;
    ++i;
  }
  return i + 1 == rest.size() && std::string_view("mabcn").find(rest[i]) != std::string_view::npos;
}

const SpaceGroup* look_up(std::string_view name) noexcept {
  try {
    return gemmi::find_spacegroup_by_name(std::string(name));
  } catch (...) {  // only the copy of the name can throw
    return nullptr;
  }
}

void add_candidate(SettingCandidates& candidates, const SpaceGroup* group) {
  if (group == nullptr) return;
  const SpaceGroupSetting setting = setting_of(*group);
  for (int i = 0; i < candidates.count; ++i) {
    if (candidates.settings[i] == setting) return;
  }
  // Origin choices, the two kinds of axes and the monoclinic unique axes never meet in a group.
  assert(candidates.count < MAX_SETTING_CANDIDATES);
  candidates.settings[candidates.count++] = setting;
}

// Every setting that `lattice` and the compact rest may name; `extension` is 0 or the one
// character typed after ':'.
SettingCandidates settings_named(char lattice, std::string_view rest, char extension) {
  SettingCandidates candidates;
  Spelling name;
  name.append(lattice);
  name.append(rest);
  if (extension != 0) {
    name.append(':');
    name.append(extension);
    add_candidate(candidates, look_up(name.view()));
    return candidates;
  }
  add_candidate(candidates, look_up(name.view()));
  for (char choice : {'1', '2', 'H', 'R'}) {
    Spelling extended = name;
    extended.append(':');
    extended.append(choice);
    add_candidate(candidates, look_up(extended.view()));
  }
  if (is_short_monoclinic(rest)) {
    constexpr std::string_view AXES[][2] = {{" ", " 1 1"}, {" 1 ", " 1"}, {" 1 1 ", ""}};
    for (const auto& axis : AXES) {
      Spelling full;
      full.append(lattice);
      full.append(axis[0]);
      full.append(rest);
      full.append(axis[1]);
      add_candidate(candidates, look_up(full.view()));
    }
  }
  // The default stays first; the others go in table order (at most two of them).
  SpaceGroupSetting* const others = candidates.settings + 1;
  if (candidates.count == 3 && others[1].row < others[0].row) std::swap(others[0], others[1]);
  return candidates;
}

// A Hall symbol of the table, blanks squeezed and case ignored; it names one setting.
SettingCandidates setting_of_hall(std::string_view symbol) {
  Spelling squeezed;
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    if (!is_blank(symbol[i])) {
      squeezed.append(ascii_lower(symbol[i]));
    } else if (!is_blank(symbol[i - 1])) {  // the symbol is trimmed: i > 0 here
      squeezed.append(' ');
    }
  }
  SettingCandidates candidates;
  for (const SpaceGroup& group : gemmi::spacegroup_tables::main) {
    const std::string_view hall = group.hall;
    if (std::equal(hall.begin(), hall.end(), squeezed.view().begin(), squeezed.view().end(),
                   [](char x, char y) { return ascii_lower(x) == y; })) {
      add_candidate(candidates, &group);
      break;
    }
  }
  return candidates;
}

}  // namespace

SettingCandidates find_setting_candidates(std::string_view symbol) {
  symbol = trim_blanks(symbol);
  if (symbol.empty() || symbol.size() > LINE_LENGTH) return {};

  std::string_view body = symbol;
  char extension = 0;
  if (const std::size_t colon = symbol.find(':'); colon != std::string_view::npos) {
    const std::string_view after = trim_blanks(symbol.substr(colon + 1));
    if (after.size() != 1) return {};
    extension = ascii_upper(after[0]);
    body = trim_blanks(symbol.substr(0, colon));
    if (body.empty()) return {};
  }

  if (is_letter(body[0])) {
    char lattice = ascii_upper(body[0]);
    // H is the R lattice on hexagonal axes.
    if (lattice == 'H') {
      if (extension != 0 && extension != 'H') return {};
      lattice = 'R';
      extension = 'H';
    }
    const Parts rest = split_at_blanks(body.substr(1));
    bool full = false;
    for (int i = 0; i < rest.count; ++i) full = full || plane_only(rest.items[i]) != rest.items[i];
    for (FullSymbol reading :
         {FullSymbol::as_typed, FullSymbol::short_after_first, FullSymbol::short_all}) {
      if (reading != FullSymbol::as_typed && !full) break;
      const SettingCandidates candidates =
          settings_named(lattice, compact_rest(rest, reading).view(), extension);
      if (candidates.count > 0) return candidates;
    }
  }
  if (extension != 0) return {};
  return setting_of_hall(symbol);
}

SettingCandidates settings_of_number(int number) {
  // The International Tables' settings come first, group by group up to 230; the other rows
  // follow them, their numbers starting over.
  static const std::size_t TABLES_ROWS = [] {
    std::size_t row = 1;
    while (row < TABLE_SIZE && gemmi::spacegroup_tables::main[row].number >=
                                   gemmi::spacegroup_tables::main[row - 1].number)
      ++row;
    return row;
  }();
  SettingCandidates candidates;
  for (std::size_t row = 0; row < TABLES_ROWS; ++row) {
    if (gemmi::spacegroup_tables::main[row].number != number) continue;
    assert(candidates.count < MAX_SETTING_CANDIDATES);
    if (candidates.count == MAX_SETTING_CANDIDATES) break;
    candidates.settings[candidates.count++] = {static_cast<std::int16_t>(row)};
  }
  return candidates;
}

SettingName setting_name(SpaceGroupSetting setting) {
  const SpaceGroup& group = table_row(setting);
  SettingName name;
  const std::string_view hm = group.hm;
  static_assert(sizeof(group.hm) + 2 <= SettingName::CAPACITY);
  name.append(hm);
  if (group.ext != 0) name.append_all(':', group.ext);
  return name;
}

int setting_table_rows() { return static_cast<int>(TABLE_SIZE); }

int setting_number(SpaceGroupSetting setting) { return table_row(setting).number; }

std::string_view setting_hall(SpaceGroupSetting setting) { return table_row(setting).hall; }

SettingAxes setting_axes(SpaceGroupSetting setting) {
  const SpaceGroup& group = table_row(setting);
  if (group.ext == 'R') return SettingAxes::rhombohedral;
  if (group.number >= 143 && group.number <= 194) return SettingAxes::hexagonal;
  if (group.number >= 3 && group.number <= 15) {
    // The table spells every monoclinic setting in full: of the three parts after the lattice
    // letter, the one that is not "1" stands on the unique axis.
    const Parts parts = split_at_blanks(std::string_view(group.hm).substr(1));
    assert(parts.count == 3);
    constexpr SettingAxes UNIQUE[] = {SettingAxes::unique_a, SettingAxes::unique_b,
                                      SettingAxes::unique_c};
    for (int i = 0; i < 3; ++i) {
      if (parts.items[i] != "1") return UNIQUE[i];
    }
  }
  return SettingAxes::free;
}

}  // namespace refcif
