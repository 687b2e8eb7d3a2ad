#include "run/block_table.hpp"

#include <algorithm>
#include <charconv>

#include "cif/cell_items.hpp"
#include "common/append_number.hpp"
#include "records/output_editing.hpp"
#include "run/formula_echo.hpp"

namespace refcif {
namespace {

// One word each, as scripts and data frames name their columns.
constexpr std::string_view HEADER =
    "position\ttitle_line\tblock\ttitle\tformula\tformula_parsed\ta\tb\tc\talpha\tbeta\tgamma\t"
    "volume\tspace_group\tsetting\tsetting_number\tz\tsites_formula\tatom_lines\twarnings\tstatus\t"
    "reason\tinput";
// With -s, after the input.
constexpr std::string_view FILE_HEADER = "\tfile";

std::string_view outcome_text(BlockOutcome outcome) {
  switch (outcome) {
    case BlockOutcome::refused: return "refused";
    case BlockOutcome::no_real_volume: return "no real volume";
    case BlockOutcome::with_warnings: return "with warnings";
    case BlockOutcome::converted: break;
  }
  return "converted";
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void BlockTable::write_header() {
  row_.assign(HEADER);
  if (with_files_) row_ += FILE_HEADER;
  row_ += '\n';
  send_record(unit_, row_.data(), row_.size());
}

void BlockTable::last_field(std::string_view text) {
  for (const char c : text) row_ += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
}

void BlockTable::field(std::string_view text) {
  last_field(text);
  row_ += '\t';
}

void BlockTable::text_field(const InputText& text, std::size_t max_characters) {
  // Decoded as the CIF writes it in UTF-8, tabs and line ends made blanks first; then cut after
  // `max_characters` characters.
  TextDecoder decoder;
  decoder.start(text.reading, TextCoding::utf8);
  char chunk[64];
  char decoded[TextDecoder::room_for(sizeof chunk)];
  std::size_t characters = 0;
  const auto take = [&](std::size_t count) {
    for (std::size_t i = 0; i < count && characters <= max_characters; ++i) {
      // A character begins at every byte but a UTF-8 continuation byte.
      if ((static_cast<unsigned char>(decoded[i]) & 0xC0) != 0x80) ++characters;
      if (characters <= max_characters) row_ += decoded[i];
    }
  };
  for (std::size_t at = 0; at < text.bytes.size() && characters <= max_characters;
       at += sizeof chunk) {
    const std::string_view part = text.bytes.substr(at, sizeof chunk);
    for (std::size_t i = 0; i < part.size(); ++i) {
      chunk[i] = part[i] == '\t' || part[i] == '\n' || part[i] == '\r' ? ' ' : part[i];
    }
    take(decoder.decode({chunk, part.size()}, decoded));
  }
  take(decoder.finish(decoded));
  row_ += '\t';
}

void BlockTable::number_field(float value, const CellItem& item) {
  char text[CELL_FIELD_MAX_WIDTH];
  edit_fixed(value, item.width, item.decimals, text);
  field(trimmed({text, static_cast<std::size_t>(item.width)}));
}

void BlockTable::write_row(const BlockRow& row) {
  row_.clear();
  append_integer(row_, row.position);
  row_ += '\t';
  append_integer(row_, row.title_line);
  row_ += '\t';
  row_ += "data_";
  field(row.label);
  text_field(row.title, TABLE_TITLE_CHARACTERS);
  text_field(row.formula, row.formula.bytes.size());
  if (row.formula_status > 0) {
    // The entries as the echo shows them: each symbol and its count, at most FORMULA_ECHO_MAX.
    const std::size_t shown = std::min({static_cast<std::size_t>(row.formula_status),
                                        FORMULA_ECHO_MAX, row.formula_entries.size()});
    for (std::size_t e = 0; e < shown; ++e) {
      if (e > 0) row_ += ' ';
      row_ += row.formula_entries[e].symbol.trimmed();
      row_ += ' ';
      char count[8];
      edit_fixed(row.formula_entries[e].count, 6, 2, count);
      row_ += trimmed({count, 6});
    }
    row_ += '\t';
  } else {
    field("not parsed");
  }
  if (row.cell != nullptr) {
    for (const CellLine& line : CELL_LINES) number_field(row.cell->*line.value, line.item);
    if (row.volume) {
      number_field(*row.volume, VOLUME_ITEM);
    } else {
      field("?");
    }
    text_field(row.space_group, row.space_group.bytes.size());
  } else {
    row_.append(8, '\t');
  }
  field(row.setting);
  if (row.setting_number > 0) append_integer(row_, row.setting_number);
  row_ += '\t';
  if (row.formula_units > 0) append_integer(row_, row.formula_units);
  row_ += '\t';
  field(row.sites_formula);
  append_integer(row_, row.atom_lines);
  row_ += '\t';
  append_integer(row_, row.warnings);
  row_ += '\t';
  field(outcome_text(row.outcome));
  field(row.reason);
  // The last field ends the row.
  last_field(row.input);
  if (with_files_) {
    row_ += '\t';
    last_field(row.file);
  }
  row_ += '\n';
  send_record(unit_, row_.data(), row_.size());
}

}  // namespace refcif
