// With --explicit, the symmetry of one block at a time: the settings its space-group line may
// mean, each atom line checked as it streams past, the element of each label, and at the block's
// end the chosen setting written out after the atom loop, the sites' composition set beside the
// formula, and the atoms that lie too close together.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/line_text.hpp"
#include "common/unit_cell.hpp"
#include "records/input_location.hpp"
#include "symmetry/atom_site.hpp"
#include "symmetry/setting_choice.hpp"
#include "symmetry/short_contacts.hpp"
#include "symmetry/site_composition.hpp"
#include "symmetry/symbol_symmetry.hpp"
#include "symmetry/symmetry_lines.hpp"
#include "symmetry/symmetry_warnings.hpp"

namespace refcif {

// The site warnings a block with several candidate settings keeps until its setting is chosen;
// past them one warning counts the rest.
inline constexpr int KEPT_SITE_WARNINGS = 32;

struct KeptSiteWarning {
  WarningText text;
  InputLocation where;
};

// What the check keeps from block to block, and may keep from run to run: the symbols looked up
// and the operations built (symbol_symmetry.hpp), and the room of the contact search (140 KB).
// Whoever makes many runs (a batch of NAMEs) may give each the same, so that a symbol one run
// met costs the next nothing.
struct SymmetryKept {
  SymbolSymmetry symbols;
  ContactSearch contacts;
};

class BlockSymmetry {
 public:
  // Every warning goes to `warnings`.
  explicit BlockSymmetry(WarningSink& warnings);

  // The kept lookups from here on: `kept`, which must outlive their use, or with nullptr the
  // check's own, made at its first block.
  void keep_in(SymmetryKept* kept) { lookups_ = kept; }

  // After the block's space-group line, read at `space_group_line`. `space_group`, `cell` and
  // `label` are the block's, and stay valid until finish().
  void begin(const LineText& space_group, const UnitCell& cell,
             std::span<const FormulaEntry> formula_elements, std::string_view label,
             InputLocation space_group_line);
  // Checks one atom line, read at `where`, and gives the element its label starts with.
  ElementSymbol check_atom_line(std::string_view atom_line, InputLocation where);
  // The same for a site read from its line already.
  ElementSymbol check_site(const AtomSite& site, AtomSiteRead read, InputLocation where);
  // Chooses the setting, gives the warnings kept for it and those about the whole block, and
  // returns its lines, valid until the next block begins; their sites' formula only where
  // `sites_formula` asks for it (the table of blocks), since no CIF item holds it.
  SymmetryLines finish(SitesFormula sites_formula = SitesFormula::wanted);

 private:
  void warn(InputLocation where, std::string_view text) { warnings_.warn(where, text, label_); }
  void warn_about_line(const SpaceGroupLine& read);
  void warn_about_element(std::string_view label, const SiteElement& element, InputLocation where);
  void count_site(const AtomSite& site, int element, int first_orbit);
  void warn_undecided(const SettingChoice& choice);
  void check_composition(CellCount count, SitesFormula sites_formula, SymmetryLines& lines);
  void warn_short_contacts(const SettingOperations& operations);

  SymbolSymmetry& symmetry() { return lookups_->symbols; }
  const SymbolSymmetry& symmetry() const { return lookups_->symbols; }

  WarningSink& warnings_;
  // Kept from block to block: a symbol seen before is not looked up again.
  std::unique_ptr<SymmetryKept> own_;  // on the heap for its size, made at the first block
  SymmetryKept* lookups_ = nullptr;    // own_, or the one given

  // The block being checked.
  const LineText* space_group_ = nullptr;
  const UnitCell* cell_ = nullptr;
  std::span<const FormulaEntry> formula_elements_;
  FormulaSymbols formula_;
  std::string_view label_;
  InputLocation space_group_line_;
  CellMetric metric_{};
  std::optional<float> volume_;
  SettingName default_name_;  // of the first candidate, which site warnings name
  SiteTally tally_;
  InputLocation first_unreadable_;
  InputLocation first_atom_line_;
  // Lines whose multiplicity the default setting does not give, for the case that no candidate
  // fits the sites and the default is written.
  KeptSiteWarning kept_[KEPT_SITE_WARNINGS];
  int kept_count_ = 0;
  int more_mismatches_ = 0;
  InputLocation first_more_;
  SiteComposition composition_;
  // What finish returns.
  SettingName chosen_name_;
  std::string_view operations_[MAX_OPERATIONS];
  ElementSymbol site_elements_[ElementTable::SIZE];
  int site_element_count_ = 0;
  CompositionText sites_formula_;
};

}  // namespace refcif
