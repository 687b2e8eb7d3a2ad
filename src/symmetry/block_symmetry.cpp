#include "symmetry/block_symmetry.hpp"

#include <cassert>

#include "cell/cell_volume.hpp"
#include "common/ascii_classes.hpp"
#include "symmetry/atom_site.hpp"

namespace refcif {
namespace {

int table_position(const ElementSymbol& symbol) {
  if (symbol.length == 0) return 0;
  return ElementTable::find(ascii_upper(symbol.text[0]),
                            symbol.length == 2 ? ascii_upper(symbol.text[1]) : ' ');
}

}  // namespace

BlockSymmetry::BlockSymmetry(WarningSink& warnings) : warnings_(warnings) {}

void BlockSymmetry::begin(const LineText& space_group, const UnitCell& cell,
                          std::span<const FormulaEntry> formula_elements, std::string_view label,
                          InputLocation space_group_line) {
  if (lookups_ == nullptr) {
    if (!own_) own_ = std::make_unique<SymmetryKept>();
    lookups_ = own_.get();
  }
  space_group_ = &space_group;
  cell_ = &cell;
  formula_elements_ = formula_elements;
  formula_ = formula_symbols(formula_elements);
  label_ = label;
  space_group_line_ = space_group_line;
  look_up_symbol(symmetry(), space_group);
  metric_ = cell_metric(cell);
  volume_ = cell_volume(cell);
  tally_ = {};
  first_unreadable_ = {};
  first_atom_line_ = {};
  kept_count_ = 0;
  more_mismatches_ = 0;
  first_more_ = {};
  composition_.clear();
  lookups_->contacts.clear();
  site_element_count_ = 0;
  if (symmetry().candidates.count == 0) {
    warn(space_group_line, unknown_symbol_warning(space_group.trimmed()).view());
    return;
  }
  warn_about_line(symmetry().read);
  default_name_ = setting_name(symmetry().candidates.settings[0]);
}

void BlockSymmetry::warn_about_line(const SpaceGroupLine& read) {
  if (read.number == 0 || read.symbol_length == 0) return;
  const std::string_view symbol = space_group_->trimmed().substr(0, read.symbol_length);
  if (read.symbol_number == 0) {
    warn(space_group_line_, unknown_symbol_of_number_warning(symbol, read.number).view());
  } else if (read.symbol_number != read.number) {
    warn(space_group_line_,
         symbol_and_number_warning(symbol, read.symbol_number, read.number).view());
  }
}

ElementSymbol BlockSymmetry::check_atom_line(std::string_view atom_line, InputLocation where) {
  AtomSite site;
  const AtomSiteRead read = read_atom_site(atom_line, site);
  return check_site(site, read, where);
}

void BlockSymmetry::warn_about_element(std::string_view label, const SiteElement& element,
                                       InputLocation where) {
  switch (element.source) {
    case ElementSource::formula: return;
    case ElementSource::water: warn(where, water_label_warning(label).view()); return;
    case ElementSource::table:
      // A block whose formula gives no element has nothing to hold the labels against.
      if (formula_.count > 0) {
        warn(where, element_not_in_formula_warning(label, element.symbol.view()).view());
      }
      return;
    case ElementSource::none: warn(where, unknown_element_warning(label).view()); return;
  }
}

ElementSymbol BlockSymmetry::check_site(const AtomSite& site, AtomSiteRead read,
                                        InputLocation where) {
  const SiteElement element = find_site_element(site.label, formula_);
  warn_about_element(site.label, element, where);
  if (first_atom_line_.line == 0) first_atom_line_ = where;
  const int position = table_position(element.symbol);
  if (position != 0) {
    bool seen = false;
    for (int k = 0; k < site_element_count_ && !seen; ++k) {
      seen = site_elements_[k].view() == element.symbol.view();
    }
    if (!seen) site_elements_[site_element_count_++] = element.symbol;
  }
  const int count = symmetry().candidates.count;
  if (count == 0 || read == AtomSiteRead::unreadable) {
    if (count > 0 && tally_.unreadable++ == 0) first_unreadable_ = where;
    count_site(site, position, 0);
    return element.symbol;
  }
  lookups_->contacts.add(site.label, site.position, site.occupancy, where);
  const SiteOrbits orbits =
      tally_site(tally_, symmetry(), metric_, site.multiplicity, site.position);
  if (count == 1) {
    // The symbol names its setting: nothing is left to choose, so the line is told at once.
    if (orbits.sizes[0] != site.multiplicity) {
      warn(where,
           site_mismatch_warning(site.label, site.multiplicity, orbits.sizes[0], default_name_)
               .view());
    }
    count_site(site, position, orbits.sizes[0]);
    return element.symbol;
  }
  // Only the default can be chosen without fitting every site, so only its orbit must be known
  // for every line; tally_site skips it once it has failed a line.
  const int orbit = orbits.sizes[0] != 0
                        ? orbits.sizes[0]
                        : orbit_size(*symmetry().operations[0], metric_, site.position);
  count_site(site, position, orbit);
  if (orbit == site.multiplicity) return element.symbol;
  if (kept_count_ < KEPT_SITE_WARNINGS) {
    kept_[kept_count_++] = {
        site_mismatch_warning(site.label, site.multiplicity, orbit, default_name_), where};
  } else if (more_mismatches_++ == 0) {
    first_more_ = where;
  }
  return element.symbol;
}

void BlockSymmetry::count_site(const AtomSite& site, int element, int first_orbit) {
  if (element == 0 || site.multiplicity == 0 || site.occupancy < 0) {
    composition_.leave_unknown();
    return;
  }
  // A site that is not checked counts with the multiplicity its line gives.
  const int first = first_orbit > 0 ? first_orbit : site.multiplicity;
  composition_.add(element, site.multiplicity * site.occupancy, first * site.occupancy);
}

SymmetryLines BlockSymmetry::finish(SitesFormula sites_formula) {
  assert(space_group_ != nullptr);
  const SettingCandidates& candidates = symmetry().candidates;
  SymmetryLines lines;
  SettingChoice choice;
  if (candidates.count > 0) {
    choice = choose_setting(candidates, tally_, *cell_);
    const SpaceGroupSetting setting = candidates.settings[choice.candidate];
    chosen_name_ = setting_name(setting);
    const SettingName& name = chosen_name_;
    if (choice.kind == SettingChoiceKind::no_fit) {
      assert(choice.candidate == 0);
      warn(space_group_line_, no_fitting_setting_warning(space_group_->trimmed(), name).view());
      for (int i = 0; i < kept_count_; ++i) warn(kept_[i].where, kept_[i].text.view());
      if (more_mismatches_ > 0) {
        warn(first_more_, more_site_mismatches_warning(more_mismatches_, name).view());
      }
    }
    // Without a site checked nothing in the cell depends on the choice.
    if (choice.kind == SettingChoiceKind::undecided && tally_.checked > 0) warn_undecided(choice);
    if (tally_.unreadable > 0) {
      warn(first_unreadable_, unchecked_sites_warning(tally_.unreadable).view());
    }
    const SettingOperations& operations = *symmetry().operations[choice.candidate];
    for (int k = 0; k < operations.count; ++k) operations_[k] = operations.texts[k].view();
    lines.present = true;
    lines.setting_name = name.view();
    lines.number = setting_number(setting);
    lines.hall_symbol = setting_hall(setting);
    lines.operations = {operations_, static_cast<std::size_t>(operations.count)};
  }
  lines.site_elements = {site_elements_, static_cast<std::size_t>(site_element_count_)};
  check_composition(candidates.count == 0 || choice.candidate != 0 ? CellCount::given
                                                                   : CellCount::first_candidate,
                    sites_formula, lines);
  if (candidates.count > 0) warn_short_contacts(*symmetry().operations[choice.candidate]);
  space_group_ = nullptr;
  cell_ = nullptr;
  return lines;
}

void BlockSymmetry::warn_undecided(const SettingChoice& choice) {
  const SettingCandidates& candidates = symmetry().candidates;
  SettingName fitting[MAX_SETTING_CANDIDATES];
  int count = 0;
  fitting[count++] = chosen_name_;
  for (int i = 0; i < candidates.count; ++i) {
    if (i == choice.candidate || tally_.mismatches[i] != 0) continue;
    if (choice.fits_cell && !fits_cell(setting_axes(candidates.settings[i]), *cell_)) continue;
    fitting[count++] = setting_name(candidates.settings[i]);
  }
  assert(count > 1);
  warn(space_group_line_,
       undecided_setting_warning({fitting, static_cast<std::size_t>(count)}, choice.fits_cell)
           .view());
}

void BlockSymmetry::check_composition(CellCount count, SitesFormula wanted, SymmetryLines& lines) {
  if (!composition_.known()) return;
  const Composition composition = compose(composition_, count, formula_elements_);
  if (wanted == SitesFormula::wanted) {
    sites_formula_ = sites_formula(composition);
    lines.sites_formula = sites_formula_.view();
  }
  if (formula_elements_.empty()) return;
  const int units = formula_units(composition, FORMULA_UNITS_TOLERANCE);
  if (units > 0) {
    lines.formula_units = units;
    lines.density =
        crystal_density(units, formula_mass(formula_elements_), volume_as_written(volume_));
  } else if (formula_units(composition, COMPOSITION_TOLERANCE) == 0) {
    warn(first_atom_line_,
         composition_warning(sites_formula(composition).view(), formula_counts(composition).view())
             .view());
  }
}

void BlockSymmetry::warn_short_contacts(const SettingOperations& operations) {
  if (lookups_->contacts.count() == 0) return;
  // Distances need a cell of real volume and positive lengths, as the orbits' metric has.
  if (!volume_ || !(*volume_ > 0) || !(cell_->a > 0) || !(cell_->b > 0) || !(cell_->c > 0)) return;
  const ShortContacts found = lookups_->contacts.find(operations, metric_);
  for (int k = 0; k < found.count && k < NAMED_CONTACTS; ++k) {
    const ShortContact& contact = found.contacts[k];
    const ContactSite& first = lookups_->contacts.site(contact.first);
    const ContactSite& second = lookups_->contacts.site(contact.second);
    warn(second.where, short_contact_warning(first.label.view(), second.label.view(),
                                             contact.first == contact.second, contact.distance,
                                             contact.operation.view())
                           .view());
  }
  if (found.count > NAMED_CONTACTS) {
    warn(lookups_->contacts.site(found.contacts[NAMED_CONTACTS].second).where,
         more_contacts_warning(NAMED_CONTACTS).view());
  }
}

}  // namespace refcif
