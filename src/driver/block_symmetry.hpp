// With --explicit, the symmetry of one block at a time: the settings its symbol may mean, each
// atom line checked as it streams past, the element of each label, and at the block's end the
// chosen setting written out after the atom loop.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/atom_site.hpp"
#include "driver/cif_block_writer.hpp"
#include "driver/input_messages.hpp"
#include "driver/setting_choice.hpp"
#include "driver/site_element.hpp"
#include "driver/symbol_symmetry.hpp"
#include "driver/symmetry_warnings.hpp"
#include "formula/formula_parser.hpp"

namespace refcif {

// The site warnings a block with several candidate settings keeps until its setting is chosen;
// past them one warning counts the rest.
inline constexpr int KEPT_SITE_WARNINGS = 32;

struct KeptSiteWarning {
  WarningText text;
  InputLocation where;
};

class BlockSymmetry {
 public:
  explicit BlockSymmetry(InputMessages& messages) : messages_(messages) {}

  // After the block's space-group line, read at `space_group_line`. `label` stays valid until
  // finish().
  void begin(const RefBlock& block, std::span<const FormulaEntry> formula_elements,
             std::string_view label, InputLocation space_group_line);
  // Checks one atom line, read at `where`, and gives the element its label starts with.
  ElementSymbol check_atom_line(std::string_view atom_line, InputLocation where);
  // The same for a site read from its line already.
  ElementSymbol check_site(const AtomSite& site, AtomSiteRead read, InputLocation where);
  // Chooses the setting, gives the warnings kept for it, and writes the symmetry lines.
  void finish(CifBlockWriter& writer);

 private:
  void warn(InputLocation where, const WarningText& text) {
    messages_.warn(where, text.view(), label_);
  }

  InputMessages& messages_;
  // Kept from block to block: a symbol seen before is not looked up again.
  SymbolSymmetry symmetry_;

  // The block being checked.
  const RefBlock* block_ = nullptr;
  FormulaSymbols formula_;
  std::string_view label_;
  InputLocation space_group_line_;
  CellMetric metric_{};
  SettingName default_name_;  // of the first candidate, which site warnings name
  SiteTally tally_;
  InputLocation first_unreadable_;
  // Lines whose multiplicity the default setting does not give, for the case that no candidate
  // fits the sites and the default is written.
  KeptSiteWarning kept_[KEPT_SITE_WARNINGS];
  int kept_count_ = 0;
  int more_mismatches_ = 0;
  InputLocation first_more_;
};

}  // namespace refcif
