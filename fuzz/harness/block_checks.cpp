#include "harness/block_checks.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "formula/formula_parser.hpp"
#include "fuzz_support.hpp"
#include "harness/expected_composition.hpp"
#include "harness/expected_numbers.hpp"
#include "harness/parsed_formula.hpp"
#include "harness/text_compare.hpp"

namespace refcif::fuzz {
namespace {

constexpr std::size_t TITLE_LINE = 80;
constexpr const char* CELL_TAGS[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                      "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
constexpr int CELL_WIDTHS[6] = {9, 9, 9, 7, 7, 7};
constexpr int CELL_DECIMALS[6] = {4, 4, 4, 3, 3, 3};
constexpr const char* ATOM_TAGS[8] = {
    "_atom_site_label",          "_atom_site_symmetry_multiplicity",
    "_atom_site_Wyckoff_symbol", "_atom_site_fract_x",
    "_atom_site_fract_y",        "_atom_site_fract_z",
    "_atom_site_occupancy",      "_atom_site_Uiso_or_Biso"};
constexpr const char* U_TAG = "_atom_site_U_iso_or_equiv";
constexpr const char* B_TAG = "_atom_site_B_iso_or_equiv";
constexpr const char* ADP_TYPE_TAG = "_atom_site_adp_type";

// Printable ASCII and tabs: text that no decoding changes.
bool plain(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

// A field as a reader takes its value: without the blanks around it ("NaN" stands left in its
// field).
std::string trimmed_field(const std::string& field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

bool holds_pair(std::string_view text, char delimiter) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == delimiter && (text[i + 1] == ' ' || text[i + 1] == '\t')) return true;
  }
  return false;
}

// What a reader takes from the quoted line of `text`: the text, behind a blank when it stands in
// a text field (both delimiters close inside it) and begins with ";".
std::string quoted_value(std::string_view text) {
  const bool text_field = holds_pair(text, '\'') && holds_pair(text, '"');
  return (text_field && !text.empty() && text.front() == ';' ? " " : "") + std::string(text);
}

std::string title_value(std::string_view title) {
  std::string value;
  for (std::size_t start = 0; start < title.size(); start += TITLE_LINE) {
    if (start > 0) value += "\r\n";
    const std::string_view piece = title.substr(start, TITLE_LINE);
    if (piece.front() == ';') value += ' ';
    value += piece;
  }
  return value;
}

// The first nine fields of an atom line, and how many it has.
struct Fields {
  std::string_view field[9];
  std::size_t count = 0;
  std::string_view operator[](std::size_t i) const { return field[i]; }
  std::size_t size() const { return count; }
};

Fields fields_of(std::string_view line) {
  Fields fields;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return fields;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (fields.count < 9) fields.field[fields.count] = line.substr(start, i - start);
    ++fields.count;
  }
}

// [+-] digits [. digits] [e|E [+-] digits] [(digits)], digits on one side of the point at least.
bool is_number(std::string_view field) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
    return i - start;
  };
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  std::size_t count = digits();
  if (i < field.size() && field[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i < field.size() && field[i] == '(') {
    ++i;
    if (digits() == 0 || i >= field.size() || field[i] != ')') return false;
    ++i;
  }
  return i == field.size();
}

// The column the values of a block decide: the median of the positive eighth fields, below 0.1
// U, above 0.2 B, else none; nothing when the median lies too near a bound to tell.
std::optional<char> decided_column(const ModelBlock& block) {
  static std::vector<double>& values = *new std::vector<double>();  // kept: its room stays
  values.clear();
  for (const std::string_view line : block.atom_lines) {
    const Fields fields = fields_of(line);
    if (fields.size() < 8 || fields[7].size() > 32 || !is_number(fields[7])) continue;
    const double value = std::strtod(std::string(fields[7]).c_str(), nullptr);
    if (value > 0) values.push_back(value);
  }
  if (values.empty()) return '\0';
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double low = values[(n - 1) / 2];
  const double high = values[n / 2];
  const double median = low == high ? low : (low + high) / 2;
  if (low != high) {
    for (const double bound : {0.1, 0.2}) {
      if (std::abs(median - bound) < 1e-12) return std::nullopt;
    }
  }
  return median < 0.1 ? 'U' : median > 0.2 ? 'B' : '\0';
}

class BlockCheck {
 public:
  BlockCheck(const CifBlock& cif, const BlockOptions& options,
             const std::vector<std::string_view>& warnings, const std::string& where)
      : cif_(cif), options_(options), warnings_(warnings), where_(where) {}

  void fail(const std::string& what) const { fuzz::fail(where_ + ": " + what); }

  std::string_view value(const char* tag) const {
    const std::string_view* found = cif_.find(tag);
    if (found == nullptr) fail(std::string("no ") + tag);
    return *found;
  }
  void absent(const char* tag) const {
    if (cif_.find(tag) != nullptr) fail(std::string("a ") + tag + " where the block has none");
  }
  void text(const char* tag, std::string_view expected) const {
    const std::string_view got = cif_text(value(tag));
    if (got != expected) {
      fail(std::string(tag) + " reads '" + std::string(got) + "', not '" + std::string(expected) +
           "'");
    }
  }
  void number(const char* tag, std::string_view expected) const {
    const std::string_view got = value(tag);
    if (got != expected) {
      fail(std::string(tag) + " is '" + std::string(got) + "', not '" + std::string(expected) +
           "'");
    }
  }

  void check(const ModelBlock& block, BlockFacts& facts) const {
    if (plain(block.title)) {
      text("_publ_section_title", title_value(block.title));
    } else {
      value("_publ_section_title");
    }
    if (block.end == BlockEnd::no_formula) return only_items(1);
    const ParsedFormula formula = parsed_formula(block.formula);
    if (plain(block.formula)) {
      text("_chemical_formula_sum", quoted_value(formula.text.trimmed()));
    } else {
      value("_chemical_formula_sum");
    }
    if (block.end == BlockEnd::cell_cut || block.end == BlockEnd::cell_refused)
      return only_items(2);
    for (int i = 0; i < 6; ++i) {
      number(CELL_TAGS[i],
             trimmed_field(fixed_field(block.cell[i], CELL_WIDTHS[i], CELL_DECIMALS[i])));
    }
    const std::optional<float> volume = expected_volume(block.cell);
    number("_cell_volume", volume ? trimmed_field(fixed_field(*volume, 12, 2)) : "?");
    if (block.end == BlockEnd::no_space_group) return only_items(9);
    const std::string_view space_group = without_trailing_blanks(block.space_group);
    if (plain(space_group)) {
      text("_symmetry_space_group_name_H-M", quoted_value(space_group));
    } else {
      value("_symmetry_space_group_name_H-M");
    }
    atom_rows(block);
    if (!options_.explicit_symmetry) return;
    symmetry();
    const std::span<const FormulaEntry> formula_entries(
        formula.entries, static_cast<std::size_t>(std::max(formula.status, 0)));
    crystal(block, formula_entries, volume, facts);
  }

 private:
  void only_items(std::size_t count) const {
    if (cif_.items.size() != count || !cif_.loops.empty()) {
      fail("the block of an input that ends early holds " + std::to_string(cif_.items.size()) +
           " items and " + std::to_string(cif_.loops.size()) + " loops, not " +
           std::to_string(count) + " items");
    }
  }

  void atom_rows(const ModelBlock& block) const {
    const CifLoop* loop = cif_.find_loop(ATOM_TAGS[0]);
    if (block.atom_lines.empty()) {
      if (loop != nullptr) fail("an atom loop in a block without atom lines");
      return;
    }
    if (loop == nullptr)
      fail("no atom loop for " + std::to_string(block.atom_lines.size()) + " atom lines");
    static std::vector<std::string_view>& tags = *new std::vector<std::string_view>();  // its room
    tags.assign(ATOM_TAGS, ATOM_TAGS + 8);
    std::optional<char> column = '\0';
    if (options_.explicit_symmetry) {
      tags.emplace_back("_atom_site_type_symbol");
      column = options_.displacement != '\0' ? std::optional<char>(options_.displacement)
                                             : decided_column(block);
    }
    if (!column) {
      // Too near a bound to tell: either tag and the kind, or none.
      if (loop->tags.size() == tags.size() + 2 && loop->tags.back() == ADP_TYPE_TAG) {
        const std::string_view tag = loop->tags[tags.size()];
        if (tag == U_TAG || tag == B_TAG) {
          tags.push_back(tag);
          tags.emplace_back(ADP_TYPE_TAG);
        }
      }
    } else if (*column != '\0') {
      tags.emplace_back(*column == 'U' ? U_TAG : B_TAG);
      tags.emplace_back(ADP_TYPE_TAG);
    }
    if (!std::equal(tags.begin(), tags.end(), loop->tags.begin(), loop->tags.end())) {
      std::string got;
      for (const std::string_view tag : loop->tags) got += " " + std::string(tag);
      fail("the atom loop's tags are" + got);
    }
    if (loop->rows() != block.atom_lines.size()) {
      fail("the atom loop has " + std::to_string(loop->rows()) + " rows for " +
           std::to_string(block.atom_lines.size()) + " atom lines");
    }
    for (std::size_t r = 0; r < block.atom_lines.size(); ++r) {
      const std::string_view line = block.atom_lines[r];
      const std::string_view* row = &loop->values[r * tags.size()];
      const Fields fields = fields_of(line);
      if (plain(line)) {
        for (std::size_t i = 0; i < 8; ++i) {
          const std::string_view expected = i < fields.size() ? fields[i] : "?";
          if (!same_text(row[i], expected) && !same_text(cif_text(row[i]), expected)) {
            fail("row " + std::to_string(r + 1) + " value " + std::to_string(i + 1) + " is " +
                 std::string(row[i]) + ", for the field '" + std::string(expected) +
                 "' of the atom line '" + std::string(line.substr(0, 200)) + "'");
          }
        }
      }
      if (!options_.explicit_symmetry) continue;
      const std::string_view element = row[8];
      const bool element_shape =
          element == "?" ||
          ((element.size() == 1 || element.size() == 2) && element[0] >= 'A' && element[0] <= 'Z' &&
           (element.size() == 1 || (element[1] >= 'a' && element[1] <= 'z')));
      if (!element_shape)
        fail("row " + std::to_string(r + 1) + " has the element '" + std::string(element) + "'");
      if (tags.size() == 11 && row[10] != (tags[9] == U_TAG ? "Uiso" : "Biso"))
        fail("row " + std::to_string(r + 1) + " names the kind " + std::string(row[10]) +
             " in the column " + std::string(tags[9]));
      if (tags.size() == 11 && plain(line)) {
        const std::string_view eighth = fields.size() >= 8 ? fields[7] : std::string_view();
        const std::string_view expected = eighth.size() <= 32 && is_number(eighth) ? eighth : "?";
        if (row[9] != expected) {
          fail("row " + std::to_string(r + 1) + " has the displacement '" + std::string(row[9]) +
               "' for the eighth field '" + std::string(eighth) + "'");
        }
      }
    }
  }

  void symmetry() const {
    const std::string_view* hall = cif_.find("_symmetry_space_group_name_Hall");
    if (hall == nullptr) return;
    const CifLoop* operations = cif_.find_loop("_symmetry_equiv_pos_as_xyz");
    if (operations == nullptr) fail("a Hall symbol without the loop of operations");
    std::vector<std::string> listed;
    for (const std::string_view op : operations->values) listed.emplace_back(cif_text(op));
    const std::string problem = symmetry_problem(
        std::string(cif_text(*hall)), listed, std::string(value("_symmetry_Int_Tables_number")),
        std::string(cif_text(value("_space_group_name_H-M_alt"))));
    if (!problem.empty()) fail(problem);
  }

  // Whether a warning about the block has `text`.
  bool warned(std::string_view text) const {
    return std::any_of(warnings_.begin(), warnings_.end(),
                       [&](std::string_view line) { return contains_text(line, text); });
  }

  // After the setting's lines: Z and the density where the sites hold a whole number of formulas,
  // the audit line and the loop of the sites' elements.
  void crystal(const ModelBlock& block, std::span<const FormulaEntry> formula,
               std::optional<float> volume, BlockFacts& facts) const {
    facts.read = true;
    if (cif_.find("_symmetry_space_group_name_Hall") != nullptr) {
      facts.setting = cif_text(value("_space_group_name_H-M_alt"));
      facts.number = value("_symmetry_Int_Tables_number");
    }
    if (!cif_text(value("_audit_creation_method")).starts_with("refcif "))
      fail("_audit_creation_method names another program");
    const CifLoop* loop = cif_.find_loop(ATOM_TAGS[0]);
    // Kept from block to block: their room stays.
    static std::vector<std::string_view>& elements = *new std::vector<std::string_view>();
    static std::vector<SiteFields>& sites = *new std::vector<SiteFields>();
    elements.clear();
    sites.clear();
    bool plain_lines = true;
    for (std::size_t r = 0; loop != nullptr && r < loop->rows(); ++r) {
      const std::string_view element = loop->values[r * loop->tags.size() + 8];
      if (element != "?" && std::find(elements.begin(), elements.end(), element) == elements.end())
        elements.push_back(element);
      const std::string_view line = block.atom_lines[r];
      // The site of a line longer than the copy's first chunk is read from that chunk, which may
      // end before its occupancy.
      constexpr std::size_t FIRST_CHUNK = 16 * 1024;
      plain_lines = plain_lines && plain(line) && line.size() <= FIRST_CHUNK;
      const Fields fields = fields_of(line);
      sites.push_back({element, fields.size() > 1 ? fields[1] : std::string_view(),
                       fields.size() > 6 ? fields[6] : std::string_view()});
    }
    const CifLoop* types = cif_.find_loop("_atom_type_symbol");
    if (elements.empty() != (types == nullptr) ||
        (types != nullptr &&
         (types->tags.size() != 1 || !std::equal(elements.begin(), elements.end(),
                                                 types->values.begin(), types->values.end())))) {
      fail("the loop of atom types does not list the sites' elements in their order");
    }
    const std::string_view* z = cif_.find("_cell_formula_units_Z");
    const std::string_view* density = cif_.find("_exptl_crystal_density_diffrn");
    if (z != nullptr) facts.z = *z;
    const int written_z = z == nullptr ? 0 : std::atoi(std::string(*z).c_str());
    if (z != nullptr && (written_z < 1 || std::to_string(written_z) != *z))
      fail("_cell_formula_units_Z is '" + std::string(*z) + "'");
    if (density != nullptr && z == nullptr) fail("a density without Z");
    // Where the program counts a site by its orbit, not its multiplicity, the harness cannot tell
    // its count: a multiplicity the position does not give, sites not checked, a setting chosen
    // among several alike.
    const bool counts_known =
        plain_lines && !warned(" has multiplicity ") && !warned(" position does not give ") &&
        !warned("' fits the sites: ") && !warned("the sites and the cell fit ") &&
        !warned("the sites fit ") && !warned("no number for the multiplicity or x, y, z");
    if (counts_known) {
      const ExpectedComposition expected = expected_composition(sites, formula);
      facts.sites_known = true;
      facts.sites_formula = expected.known ? expected.sites_formula : std::string();
      if (expected.z_sure && expected.z != written_z) {
        fail("_cell_formula_units_Z is " + (z == nullptr ? "left out" : std::string(*z)) +
             " where the sites " + expected.sites_formula + " give " +
             (expected.z == 0 ? "none" : std::to_string(expected.z)));
      }
    }
    if (z == nullptr) return;
    // The density from the volume as its line shows it.
    const std::string_view written_volume = value("_cell_volume");
    const double cell_volume = std::strtod(std::string(written_volume).c_str(), nullptr);
    if (!volume || !(cell_volume > 0)) {
      if (density != nullptr) fail("a density for a cell without a volume");
      return;
    }
    const std::optional<double> computed = expected_density(written_z, formula, cell_volume);
    if (!computed) return;
    // gemmi's weights and the program's differ by up to 2e-4 of their value.
    const double slack = 0.0006 + 3e-4 * *computed;
    if (density == nullptr) {
      if (*computed > slack && *computed < 999.9995 - slack)
        fail("no density for Z " + std::string(*z) + ", " + std::to_string(*computed) + " g/cm^3");
      return;
    }
    const double shown = std::strtod(std::string(*density).c_str(), nullptr);
    if (!(std::abs(shown - *computed) <= slack)) {
      fail("_exptl_crystal_density_diffrn is " + std::string(*density) + " for Z " +
           std::string(*z) + ", " + std::to_string(*computed) + " g/cm^3 by gemmi's weights");
    }
  }

  const CifBlock& cif_;
  const BlockOptions& options_;
  const std::vector<std::string_view>& warnings_;
  const std::string& where_;
};

}  // namespace

std::string block_name(const BlockOptions& options, std::size_t place) {
  if (options.unique_names) return options.name_base + "_" + std::to_string(place);
  return "new" + std::to_string(7000000 + place);
}

void check_blocks(const ModelInput& model, const std::vector<const CifBlock*>& blocks,
                  const BlockOptions& options, const std::vector<std::string_view>& warnings,
                  const std::string& where, std::vector<BlockFacts>& facts) {
  facts.assign(model.blocks.size(), {});
  std::size_t expected = 0;
  for (std::size_t i = 0; i < model.blocks.size(); ++i)
    expected += !(options.split && model.given_up(i));
  if (blocks.size() != expected) {
    fail(where + ": " + std::to_string(blocks.size()) + " data blocks for " +
         std::to_string(expected) + " blocks of the input");
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < model.blocks.size(); ++i) {
    const ModelBlock& block = model.blocks[i];
    if (options.split && model.given_up(i)) continue;
    const CifBlock& cif = *blocks[next++];
    const std::string name = block_name(options, i + 1);
    const std::string at = where + ", block " + std::to_string(i + 1) + " (data_" + name + ")";
    if (cif.name != name) fail(at + ": named data_" + std::string(cif.name));
    const std::string about = " (data_" + name + ")";
    static std::vector<std::string_view>& block_warnings = *new std::vector<std::string_view>();
    block_warnings.clear();
    for (const std::string_view line : warnings) {
      if (ends_with_text(line, about)) block_warnings.push_back(line);
    }
    BlockCheck(cif, options, block_warnings, at).check(block, facts[i]);
  }
}

bool has_unquotable_field(const ModelInput& model) {
  constexpr std::size_t FIELD_HOLD = 4096;  // the row writer's
  for (const ModelBlock& block : model.blocks) {
    for (const std::string_view line : block.atom_lines) {
      const Fields fields = fields_of(line);
      for (std::size_t i = 0; i < fields.size() && i < 8; ++i) {
        const std::string_view field = fields[i];
        const bool apostrophe = contains_text(field, "'#");
        if (apostrophe && (field.size() > FIELD_HOLD || contains_text(field, "\"#"))) return true;
      }
    }
  }
  return false;
}

std::string expected_echo(const ModelInput& model) {
  std::string echo;
  for (const ModelBlock& block : model.blocks) {
    if (block.end == BlockEnd::no_formula) continue;
    const ParsedFormula formula = parsed_formula(block.formula);
    const FormulaStatus status = formula.status;
    const FormulaEntry* const entries = formula.entries;
    if (status > 0) {
      echo += " Chemical formula::\r\n";
      const int shown = std::min(status, 24);
      for (int e = 0; e < shown; ++e) {
        if (e > 0) echo += ' ';
        echo += entries[e].symbol.view().substr(0, 2);
        echo += ' ';
        echo += fixed_field(entries[e].count, 6, 2);
      }
      echo += "\r\n";
    } else if (status == FORMULA_LAYOUT_BROKEN) {
      echo +=
          " \r\n :: Blanks must separate element fields,\r\n"
          " :: no blanks between element and index, eg P (C H3)3\r\n";
    }
  }
  return echo;
}

std::optional<std::string> split_name(std::size_t place, std::string_view title) {
  std::string digits = std::to_string(place);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  std::string name;
  bool gap = false;
  for (const char c : title) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.';
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  constexpr std::size_t LIMIT = 40;
  if (name.size() > LIMIT) {
    // At the last "_" that ends a whole word within the limit; a first word longer is cut.
    std::size_t cut = LIMIT;
    if (name[LIMIT] != '_') {
      const std::size_t gap_at = name.rfind('_', LIMIT - 1);
      if (gap_at != std::string::npos && gap_at > 0) cut = gap_at;
    }
    name.resize(cut);
  }
  if (name.empty()) name = "untitled";
  return digits + "-" + name + ".cif";
}

}  // namespace refcif::fuzz
