#include "harness/table_checks.hpp"

#include <algorithm>

#include "formula/formula_parser.hpp"
#include "fuzz_support.hpp"
#include "harness/expected_numbers.hpp"
#include "harness/parsed_formula.hpp"

namespace refcif::fuzz {
namespace {

constexpr const char* HEADER =
    "position\ttitle_line\tblock\ttitle\tformula\tformula_parsed\ta\tb\tc\talpha\tbeta\tgamma\t"
    "volume\tspace_group\tsetting\tsetting_number\tz\tsites_formula\tatom_lines\twarnings\tstatus\t"
    "reason\tinput";
constexpr std::size_t TITLE_CHARACTERS = 200;
constexpr int CELL_WIDTHS[6] = {9, 9, 9, 7, 7, 7};
constexpr int CELL_DECIMALS[6] = {4, 4, 4, 3, 3, 3};
constexpr std::size_t ECHOED_ENTRIES = 24;

bool ascii_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

// A text as a field holds it: tabs as blanks.
std::string field_text(std::string_view text) {
  std::string field(text);
  std::replace(field.begin(), field.end(), '\t', ' ');
  return field;
}

std::string without_blanks_around(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool is_count(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string table_header(bool split) { return std::string(HEADER) + (split ? "\tfile" : ""); }

void check_table_row(const std::vector<std::string>& fields, const ModelBlock& block,
                     const BlockOptions& options, const TableRowPlace& place,
                     const std::string& at) {
  const auto wrong = [&](std::size_t column, const std::string& expected) {
    if (fields[column] != expected) {
      fail(at + " column " + std::to_string(column + 1) + " is '" + fields[column].substr(0, 200) +
           "', not '" + expected.substr(0, 200) + "'");
    }
  };
  const std::size_t count = place.file_column ? 24 : 23;
  if (fields.size() != count) fail(at + " has " + std::to_string(fields.size()) + " fields");
  wrong(0, std::to_string(place.index + 1));
  wrong(1, std::to_string(block.title_line));
  wrong(2, "data_" + block_name(options, place.index + 1));
  if (ascii_text(block.title)) wrong(3, field_text(block.title.substr(0, TITLE_CHARACTERS)));
  const ParsedFormula formula = parsed_formula(block.formula);
  const FormulaStatus status = formula.status;
  const FormulaEntry* const entries = formula.entries;
  if (ascii_text(block.formula)) wrong(4, field_text(formula.text.trimmed()));
  std::string parsed = "not parsed";
  if (status > 0) {
    parsed.clear();
    for (int e = 0; e < std::min(status, static_cast<int>(ECHOED_ENTRIES)); ++e) {
      if (e > 0) parsed += ' ';
      parsed += without_blanks_around(std::string(entries[e].symbol.view()));
      parsed += ' ' + without_blanks_around(fixed_field(entries[e].count, 6, 2));
    }
  }
  wrong(5, parsed);
  const bool refused = block.end == BlockEnd::cell_refused;
  const std::optional<float> volume = refused ? std::nullopt : expected_volume(block.cell);
  for (int i = 0; i < 6; ++i) {
    wrong(6 + static_cast<std::size_t>(i),
          refused ? std::string()
                  : without_blanks_around(
                        fixed_field(block.cell[i], CELL_WIDTHS[i], CELL_DECIMALS[i])));
  }
  if (refused) {
    wrong(12, "");
    wrong(13, "");
  } else {
    wrong(12, volume ? without_blanks_around(fixed_field(*volume, 12, 2)) : "?");
    const std::string_view space_group = without_trailing_blanks(block.space_group);
    if (ascii_text(space_group)) wrong(13, field_text(space_group));
  }
  if (!options.explicit_symmetry || refused) {
    for (std::size_t column = 14; column <= 17; ++column) wrong(column, "");
  } else if (place.facts != nullptr && place.facts->read) {
    const BlockFacts& facts = *place.facts;
    wrong(14, facts.setting);
    wrong(15, facts.number);
    wrong(16, facts.z);
    if (facts.sites_known) wrong(17, facts.sites_formula);
  }
  wrong(18, refused ? "0" : std::to_string(block.atom_lines.size()));
  if (!is_count(fields[19])) fail(at + " counts the warnings as '" + fields[19] + "'");
  const bool warned = fields[19] != "0";
  if (refused) {
    wrong(20, "refused");
    if (fields[21].compare(0, place.input.size() + 1, place.input + ":") != 0)
      fail(at + " gives the reason '" + fields[21].substr(0, 200) + "' for a refused block");
  } else {
    wrong(20, !volume ? "no real volume" : warned ? "with warnings" : "converted");
    wrong(21, "");
  }
  wrong(22, place.input);
  if (place.file_column && !options.split) {
    wrong(23, "");
  } else if (options.split) {
    const std::optional<std::string> name = split_name(place.index + 1, block.title);
    if (refused) {
      wrong(23, "");
    } else if (name) {
      wrong(23, place.split_folder + "/" + *name);
    } else if (fields[23].compare(0, place.split_folder.size() + 1, place.split_folder + "/") !=
               0) {
      fail(at + " names the file " + fields[23]);
    }
  }
}

}  // namespace refcif::fuzz
