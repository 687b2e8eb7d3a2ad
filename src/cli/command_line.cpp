#include "cli/command_line.hpp"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/ascii_classes.hpp"

namespace refcif {
namespace {

// One option: `-y` and `--yes` set the switch `sets`; an option without a switch asks for its
// action instead. An option with `excludes` may not be given together with that switch.
struct OptionRow {
  char short_name;  // '\0': a long name only
  std::string_view long_name;
  bool CommandLine::*sets;
  CommandAction action;
  bool CommandLine::*excludes;
  std::string_view help;  // a '\n' continues it on a line of its own, in the same column
  // An option with a value (-o DIR, --output-dir=DIR, -tFILE) names it here; `sets` is then null.
  std::string_view value_name = {};
};

constexpr OptionRow OPTIONS[] = {
    {'y', "yes", &CommandLine::yes, CommandAction::convert, &CommandLine::no_clobber,
     "replace existing .cif and .err files without asking"},
    {'n', "no-clobber", &CommandLine::no_clobber, CommandAction::convert, nullptr,
     "never replace: skip a NAME whose .cif exists"},
    {'q', "quiet", &CommandLine::quiet, CommandAction::convert, nullptr,
     "write the formula echo to the .err file only"},
    {'k', "keep-going", &CommandLine::keep_going, CommandAction::convert, nullptr,
     "after a cell number that cannot be read, go on with the next block"},
    {'\0', "ascii", &CommandLine::ascii, CommandAction::convert, nullptr,
     "write pure ASCII: CIF codes (\\'e, \\a, \\%A ...) for other characters"},
    {'x', "explicit", &CommandLine::explicit_symmetry, CommandAction::convert, nullptr,
     "also write the symmetry operations, the setting, each atom's element and\n"
     "displacement kind, Z and the density, so that every reader rebuilds the\n"
     "same crystal; in pure ASCII, as with --ascii (CIF 1.1)"},
    {'\0', "utf8", &CommandLine::utf8, CommandAction::convert, &CommandLine::ascii,
     "with -x, keep the text in UTF-8 instead of ASCII"},
    {'\0', "displacement", nullptr, CommandAction::convert, nullptr,
     "with -x, the displacement column is U or B (u, b) in every block\n"
     "(else each block decides by the median of its values)",
     "U|B"},
    {'s', "split", &CommandLine::split, CommandAction::convert, nullptr,
     "one CIF file per block, in a folder NAME/ in place of NAME.cif"},
    {'\0', "unique-names", &CommandLine::unique_names, CommandAction::convert, nullptr,
     "name the blocks data_NAME_1, data_NAME_2 ... after NAME"},
    {'o', "output-dir", nullptr, CommandAction::convert, nullptr,
     "write the .cif and .err (or the folder of -s) in DIR", "DIR"},
    {'t', "table", nullptr, CommandAction::convert, nullptr,
     "also write a tab-separated table of every block to FILE", "FILE"},
    {'B', "buffered", &CommandLine::buffered, CommandAction::convert, nullptr,
     "collect the records of the files and of the standard output and\n"
     "error (unless on a terminal) and write them in large writes:\n"
     "faster; an interrupt writes them too, only a kill can lose them"},
    {'h', "help", nullptr, CommandAction::help, nullptr, "show this help and exit"},
    {'V', "version", nullptr, CommandAction::version, nullptr, "show the version and exit"},
};

const OptionRow* find_short(char name) {
  for (const OptionRow& row : OPTIONS) {
    if (row.short_name != '\0' && row.short_name == name) return &row;
  }
  return nullptr;
}

const OptionRow* find_long(std::string_view name) {
  for (const OptionRow& row : OPTIONS) {
    if (row.long_name == name) return &row;
  }
  return nullptr;
}

const OptionRow* find_switch(bool CommandLine::*sets) {
  for (const OptionRow& row : OPTIONS) {
    if (row.sets == sets) return &row;
  }
  return nullptr;
}

// The option as messages name it: its short form when it has one.
std::string spelled(const OptionRow& row) {
  if (row.short_name != '\0') return std::string{'-', row.short_name};
  return "--" + std::string(row.long_name);
}

// The value of an option that takes one; false when it is not one the option takes.
bool apply_value(const OptionRow& row, std::string_view value, CommandLine& command) {
  if (row.long_name == "displacement") {
    if (value.size() != 1) return false;
    const char letter = ascii_upper(value.front());
    if (letter != 'U' && letter != 'B') return false;
    command.displacement = letter;
    return true;
  }
  if (value.empty()) return false;
  if (row.long_name == "table") {
    command.table = value;
  } else {
    command.output_dir = value;
  }
  return true;
}

// The switches given in one parse, by their row: of two that exclude each other, one given here
// overrides the other's coming from before (the environment's); both given here conflict.
using GivenSwitches = std::bitset<std::size(OPTIONS)>;

void apply(const OptionRow& row, CommandLine& command, GivenSwitches& given) {
  if (row.sets != nullptr) {
    command.*row.sets = true;
    given.set(static_cast<std::size_t>(&row - OPTIONS));
  } else {
    command.action = row.action;
  }
}

bool was_given(bool CommandLine::*sets, const GivenSwitches& given) {
  for (std::size_t i = 0; i < std::size(OPTIONS); ++i) {
    if (OPTIONS[i].sets == sets) return given.test(i);
  }
  return false;
}

// The byte at `i` of a bundle and the continuation bytes of its UTF-8 character, so that a
// message never shows half a character.
std::string_view character_at(std::string_view text, std::size_t i) {
  std::size_t end = i + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return text.substr(i, end - i);
}

// The arguments of one parse and the place reached in them, the command built so far and the
// switches given: what each step of the parse reads and sets. `error` is the usage error that
// ends the parse, empty while there is none.
struct ArgumentParse {
  std::span<const char* const> arguments;
  std::size_t i = 1;
  CommandLine command;
  GivenSwitches given;
  std::string error;

  // The value of the option `spelled` ("--output-dir", "-o"), given or missing.
  bool take_value(const OptionRow& row, const std::string& spelled,
                  std::optional<std::string_view> value) {
    if (!value) {
      error =
          "refcif: option '" + spelled + "' needs a value (" + std::string(row.value_name) + ")";
      return false;
    }
    if (!apply_value(row, *value, command)) {
      error = "refcif: option '" + spelled + "' takes " + std::string(row.value_name) + ", not '" +
              std::string(*value) + "'";
      return false;
    }
    return true;
  }
  // The argument after the current one, taken as a value; none when it is the last.
  std::optional<std::string_view> next_argument() {
    if (i + 1 >= arguments.size()) return std::nullopt;
    return arguments[++i];
  }
};

// "--name", "--name=value" or "--name value".
bool read_long_option(ArgumentParse& parse, std::string_view argument) {
  const std::size_t equals = argument.find('=');
  const std::string_view name =
      argument.substr(2, equals == argument.npos ? argument.npos : equals - 2);
  const OptionRow* row = find_long(name);
  if (row == nullptr || (row->value_name.empty() && equals != argument.npos)) {
    parse.error = "refcif: unknown option '" + std::string(argument) + "'";
    return false;
  }
  if (row->value_name.empty()) {
    apply(*row, parse.command, parse.given);
    return true;
  }
  return parse.take_value(
      *row, "--" + std::string(name),
      equals != argument.npos ? argument.substr(equals + 1) : parse.next_argument());
}

// A bundle of short options: -yq is -y -q. An option with a value takes the rest of the bundle,
// or else the next argument: -oDIR, -o DIR, -yo DIR.
bool read_short_bundle(ArgumentParse& parse, std::string_view argument) {
  for (std::size_t k = 1; k < argument.size(); ++k) {
    const OptionRow* row = find_short(argument[k]);
    if (row == nullptr) {
      parse.error = "refcif: unknown option '-" + std::string(character_at(argument, k)) + "'";
      return false;
    }
    if (row->value_name.empty()) {
      apply(*row, parse.command, parse.given);
      continue;
    }
    return parse.take_value(
        *row, "-" + std::string(1, row->short_name),
        k + 1 < argument.size() ? argument.substr(k + 1) : parse.next_argument());
  }
  return true;
}

// Of two switches that exclude each other, the one given in this parse wins over the other
// coming from before; both given here are a usage error (when a conversion was asked for).
bool settle_exclusions(ArgumentParse& parse) {
  CommandLine& command = parse.command;
  for (const OptionRow& row : OPTIONS) {
    if (row.sets == nullptr || row.excludes == nullptr || !(command.*row.sets) ||
        !(command.*row.excludes)) {
      continue;
    }
    const bool this_given = was_given(row.sets, parse.given);
    const bool other_given = was_given(row.excludes, parse.given);
    if (this_given && !other_given) {
      command.*row.excludes = false;
    } else if (other_given && !this_given) {
      command.*row.sets = false;
    } else if (command.action == CommandAction::convert) {
      const OptionRow* other = find_switch(row.excludes);
      parse.error = "refcif: " + spelled(row) + " and " + (other ? spelled(*other) : "?") +
                    " exclude each other";
      return false;
    }
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(std::span<const char* const> arguments, const CommandLine& before) {
  ArgumentParse parse{arguments, 1, before, {}, {}};
  bool options_done = false;
  bool going_on = true;
  for (; going_on && parse.i < arguments.size(); ++parse.i) {
    const std::string_view argument = arguments[parse.i];
    if (options_done || argument.size() < 2 || argument.front() != '-') {
      parse.command.names.push_back(argument);
    } else if (argument == "--") {
      options_done = true;
    } else if (argument.starts_with("--")) {
      going_on = read_long_option(parse, argument);
    } else {
      going_on = read_short_bundle(parse, argument);
    }
  }
  if (going_on) going_on = settle_exclusions(parse);
  if (!going_on) {
    parse.command.action = CommandAction::usage_error;
    parse.command.error = std::move(parse.error);
  }
  return parse.command;
}

std::string usage_text() {
  std::string text =
      "Usage: refcif                     ask for the base name at the console\n"
      "       refcif [OPTIONS] NAME...   convert NAME.ref into NAME.cif and NAME.err\n"
      "\n"
      "NAME is a base name, or the path of the input itself ending in \".ref\".\n"
      "\n"
      "Options (short ones may be given together, as in -yq):\n";
  // "  -y, --yes" or "      --ascii", then the help text in a column of its own.
  std::size_t column = 0;
  for (const OptionRow& row : OPTIONS) {
    const std::size_t value = row.value_name.empty() ? 0 : 1 + row.value_name.size();
    column = std::max(column, 8 + row.long_name.size() + value);
  }
  column += 3;
  const auto add_row = [&](std::string_view names, std::string_view help) {
    text += names;
    text.append(column > names.size() ? column - names.size() : 1, ' ');
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      text += help.substr(0, end + 1);
      text.append(column, ' ');
      help.remove_prefix(end + 1);
    }
    text += help;
    text += '\n';
  };
  for (const OptionRow& row : OPTIONS) {
    std::string names = "  ";
    names += row.short_name != '\0' ? std::string{'-', row.short_name, ','} : "   ";
    names += " --";
    names += row.long_name;
    if (!row.value_name.empty()) {
      names += '=';
      names += row.value_name;
    }
    add_row(names, row.help);
  }
  add_row("  --", "end of the options: every argument after it is a NAME");
  text +=
      "\n"
      "Exit status:\n"
      "  0  converted, or skipped with -n\n"
      "  1  an existing .cif was not replaced, or a NAME was not converted since its outputs\n"
      "     would replace those an earlier NAME wrote\n"
      "  2  a usage error on the command line or in REFCIF_OPTIONS, or a missing -o DIR\n"
      "  3  converted, with warnings: an atom line mended into a row; text re-encoded (not\n"
      "     UTF-8, a control character, a character without a CIF code); a cell certainly\n"
      "     wrong, with no real volume, with a number kept from an earlier block or too\n"
      "     wide for its field; with -x, also a site, symbol or label the symmetry check\n"
      "     questions, or a block with no displacement column\n"
      "  N  ended by the report \"refcif: severe (N): ...\" (on Windows 3221225472 + N);\n"
      "     with -k, the first such report\n"
      "With several NAMEs, the status is that of the first NAME that failed (3 is no failure).\n"
      "\n"
      "REFCIF_OPTIONS, when set, holds options (split at blanks) that are taken before those\n"
      "of the command line, in the dialogue too; the command line's win (-y there, -n here\n"
      "is -n).\n"
      "\n"
      "The full manual: man refcif\n";
  return text;
}

}  // namespace refcif
