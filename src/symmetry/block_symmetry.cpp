#include "symmetry/block_symmetry.hpp"

#include <cassert>

#include "symmetry/atom_site.hpp"

namespace refcif {

void BlockSymmetry::begin(const LineText& space_group, const UnitCell& cell,
                          std::span<const FormulaEntry> formula_elements, std::string_view label,
                          InputLocation space_group_line) {
  space_group_ = &space_group;
  cell_ = &cell;
  formula_ = formula_symbols(formula_elements);
  label_ = label;
  space_group_line_ = space_group_line;
  look_up_symbol(symmetry_, space_group);
  metric_ = cell_metric(cell);
  tally_ = {};
  first_unreadable_ = {};
  kept_count_ = 0;
  more_mismatches_ = 0;
  first_more_ = {};
  if (symmetry_.candidates.count == 0) {
    warn(space_group_line, unknown_symbol_warning(space_group.trimmed()));
    return;
  }
  default_name_ = setting_name(symmetry_.candidates.settings[0]);
}

ElementSymbol BlockSymmetry::check_atom_line(std::string_view atom_line, InputLocation where) {
  AtomSite site;
  const AtomSiteRead read = read_atom_site(atom_line, site);
  return check_site(site, read, where);
}

ElementSymbol BlockSymmetry::check_site(const AtomSite& site, AtomSiteRead read,
                                        InputLocation where) {
  const ElementSymbol element = site_element(site.label, formula_);
  if (element.length == 0) warn(where, unknown_element_warning(site.label));
  const int count = symmetry_.candidates.count;
  if (count == 0) return element;
  if (read == AtomSiteRead::unreadable) {
    if (tally_.unreadable++ == 0) first_unreadable_ = where;
    return element;
  }
  const SiteOrbits orbits =
      tally_site(tally_, symmetry_, metric_, site.multiplicity, site.position);
  if (count == 1) {
    // The symbol names its setting: nothing is left to choose, so the line is told at once.
    if (orbits.sizes[0] != site.multiplicity) {
      warn(where,
           site_mismatch_warning(site.label, site.multiplicity, orbits.sizes[0], default_name_));
    }
    return element;
  }
  // Only the default can be chosen without fitting every site, so only its orbit must be known
  // for every line; tally_site skips it once it has failed a line.
  const int orbit = orbits.sizes[0] != 0
                        ? orbits.sizes[0]
                        : orbit_size(*symmetry_.operations[0], metric_, site.position);
  if (orbit == site.multiplicity) return element;
  if (kept_count_ < KEPT_SITE_WARNINGS) {
    kept_[kept_count_++] = {
        site_mismatch_warning(site.label, site.multiplicity, orbit, default_name_), where};
  } else if (more_mismatches_++ == 0) {
    first_more_ = where;
  }
  return element;
}

SymmetryLines BlockSymmetry::finish() {
  assert(space_group_ != nullptr);
  const SettingCandidates& candidates = symmetry_.candidates;
  SymmetryLines lines;
  if (candidates.count > 0) {
    const SettingChoice choice = choose_setting(candidates, tally_, *cell_);
    const SpaceGroupSetting setting = candidates.settings[choice.candidate];
    chosen_name_ = setting_name(setting);
    const SettingName& name = chosen_name_;
    if (choice.kind == SettingChoiceKind::no_fit) {
      assert(choice.candidate == 0);
      warn(space_group_line_, no_fitting_setting_warning(space_group_->trimmed(), name));
      for (int i = 0; i < kept_count_; ++i) warn(kept_[i].where, kept_[i].text);
      if (more_mismatches_ > 0) {
        warn(first_more_, more_site_mismatches_warning(more_mismatches_, name));
      }
    }
    if (tally_.unreadable > 0) warn(first_unreadable_, unchecked_sites_warning(tally_.unreadable));
    const SettingOperations& operations = *symmetry_.operations[choice.candidate];
    for (int k = 0; k < operations.count; ++k) operations_[k] = operations.texts[k].view();
    lines = {true,
             name.view(),
             setting_number(setting),
             setting_hall(setting),
             {operations_, static_cast<std::size_t>(operations.count)}};
  }
  space_group_ = nullptr;
  cell_ = nullptr;
  return lines;
}

}  // namespace refcif
