// A test tool, not part of the program: converts a multiple-REF file as refcif does, and writes
// each block's symmetry out with the driver's symmetry pieces (setting name, number, Hall symbol,
// operations, and an element column in the atom loop), so that the CIF readers can be asked
// whether they now build the crystal the input describes.
//
//   explicit_writer INPUT.ref OUTPUT.cif
//
// The added lines of a block follow its atom loop: the setting is chosen by the block's atom
// lines, which are copied as they are read. Warnings go to the standard error stream, one line
// each: "explicit_writer: warning: TEXT (data_newN)". Exit status 0, or 3 after a warning.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cell/cell_volume.hpp"
#include "driver/atom_site.hpp"
#include "driver/block_label.hpp"
#include "driver/cif_block_writer.hpp"
#include "driver/ref_block_reader.hpp"
#include "driver/setting_choice.hpp"
#include "driver/site_element.hpp"
#include "driver/symbol_symmetry.hpp"
#include "driver/symmetry_warnings.hpp"
#include "formula/formula_parser.hpp"
#include "records/fatal_report.hpp"
#include "records/text_unit.hpp"

namespace refcif {
namespace {

constexpr std::int64_t FIRST_BLOCK = 7000001;

// A checked atom line, kept by this tool so that the lines of a block whose setting does not fit
// can be named once the setting is chosen.
struct CheckedSite {
  std::string label;
  int multiplicity;
  FractionalPosition position;
};

struct Converter {
  TextUnit input{25};
  TextUnit output{27};
  bool warned = false;
  // Kept from block to block, as the program keeps it.
  SymbolSymmetry symmetry;

  void warn(std::string_view text, const BlockLabel& label) {
    std::fprintf(stderr, "explicit_writer: warning: %.*s (data_new%.*s)\n",
                 static_cast<int>(text.size()), text.data(),
                 static_cast<int>(label.trimmed().size()), label.trimmed().data());
    warned = true;
  }

  void finish_block(CifBlockWriter& writer, const RefBlock& block, const BlockLabel& label,
                    const SiteTally& tally, const CellMetric& metric,
                    const std::vector<CheckedSite>& sites) {
    const SettingCandidates& candidates = symmetry.candidates;
    if (candidates.count == 0) {
      warn(unknown_symbol_warning(block.space_group.trimmed()).view(), label);
      return;
    }
    const SettingChoice choice = choose_setting(candidates, tally, block.cell);
    const SpaceGroupSetting setting = candidates.settings[choice.candidate];
    const SettingName name = setting_name(setting);
    if (choice.kind == SettingChoiceKind::no_fit) {
      warn(no_fitting_setting_warning(block.space_group.trimmed(), name).view(), label);
    }
    if (!choice.fits_sites) {
      for (const CheckedSite& site : sites) {
        const int orbit = orbit_size(*symmetry.operations[choice.candidate], metric, site.position);
        if (orbit != site.multiplicity) {
          warn(site_mismatch_warning(site.label, site.multiplicity, orbit, name).view(), label);
        }
      }
    }
    if (tally.unreadable > 0) warn(unchecked_sites_warning(tally.unreadable).view(), label);
    writer.write_setting_name_line(name.view());
    writer.write_int_tables_number_line(setting_number(setting));
    writer.write_hall_symbol_line(setting_hall(setting));
    writer.write_operations_loop(*symmetry.operations[choice.candidate]);
  }

  void convert() {
    RefBlockReader reader{input};
    CifBlockWriter writer{output};
    RefBlock block;
    CellNumbers numbers;
    LineText atom_line;
    BlockLabel label;
    FormulaEntry entries[FORMULA_MAX_ENTRIES];
    for (std::int64_t number = FIRST_BLOCK;; ++number) {
      make_block_label(number, label);
      if (reader.read_title(block) == LineOutcome::end_of_input) return;
      writer.write_data_line(label.trimmed());
      writer.write_title_section(block.title);
      // The block reader returns what it cannot read; this tool ends with the report then.
      if (const ReadStatus read = reader.read_formula_line(block); read != ReadStatus::ok) {
        fatal_report(read == ReadStatus::end_of_file ? IoError::end_of_file : IoError::read_failure,
                     input);
      }
      const FormulaStatus status = parse_formula(block.formula_text, entries);
      const std::span<const FormulaEntry> elements(entries, status > 0 ? status : 0);
      writer.write_formula_sum(block.formula_text);
      if (const ListOutcome cell = reader.read_cell(block, numbers);
          cell.failure != ListFailure::none) {
        fatal_report(report_of(cell.failure), input);
      }
      writer.write_cell_lines(block.cell);
      const std::optional<float> volume = cell_volume(block.cell);
      writer.write_volume_line(volume);
      if (const ReadStatus read = reader.read_space_group_line(block); read != ReadStatus::ok) {
        fatal_report(read == ReadStatus::end_of_file ? IoError::end_of_file : IoError::read_failure,
                     input);
      }
      writer.write_symmetry_line(block.space_group);

      look_up_symbol(symmetry, block.space_group);
      const CellMetric metric = cell_metric(block.cell);
      SiteTally tally;
      std::vector<CheckedSite> sites;
      bool loop_written = false;
      LineOutcome outcome;
      while ((outcome = reader.read_atom_line(atom_line)) == LineOutcome::text) {
        if (!loop_written) {
          writer.write_atom_loop_header();
          writer.write_type_symbol_header();
          loop_written = true;
        }
        AtomSite site;
        const AtomSiteRead read = read_atom_site(atom_line.view(), site);
        const ElementSymbol element = site_element(site.label, elements);
        if (element.length == 0) warn(unknown_element_warning(site.label).view(), label);
        writer.write_atom_line(atom_line, element.view());
        if (read == AtomSiteRead::unreadable) {
          ++tally.unreadable;
          continue;
        }
        tally_site(tally, symmetry, metric, site.multiplicity, site.position);
        sites.push_back({std::string(site.label), site.multiplicity, site.position});
      }
      finish_block(writer, block, label, tally, metric, sites);
      if (outcome == LineOutcome::end_of_input) return;
    }
  }
};

}  // namespace
}  // namespace refcif

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: explicit_writer INPUT.ref OUTPUT.cif\n");
    return 2;
  }
  refcif::Converter converter;
  int status = 0;
  try {
    refcif::connect(converter.input, argv[1], refcif::ConnectMode::read);
    refcif::connect(converter.output, argv[2], refcif::ConnectMode::write);
    converter.convert();
    if (converter.warned) status = 3;
  } catch (const refcif::RunEnd& end) {
    status = static_cast<int>(end.status & 0xff);
  }
  refcif::close(converter.input);
  refcif::close(converter.output);
  return status;
}
