#include "harness/scenario_run.hpp"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/name_batch.hpp"
#include "cli/option_environment.hpp"
#include "fuzz_support.hpp"
#include "harness/terminal_screen.hpp"
#include "platform/platform.hpp"
#include "records/exit_status.hpp"
#include "records/memory_files.hpp"

namespace refcif::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr const char* PLAIN_BASES[] = {"a", "b", "c"};
// With other_quoting: names as a file dropped on a terminal types them.
constexpr const char* BLANK_BASES[] = {"a z", "b z", "c z"};

const char* base_of(const Scenario& s, int index) {
  return (s.other_quoting ? BLANK_BASES : PLAIN_BASES)[index];
}
constexpr const char* TABLE_FILE = "blocks.tsv";
constexpr const char* OUTPUT_DIR = "out";

// The harness's folder for the system's files: emptied before each scenario.
const std::string& system_folder() {
  static const std::string& folder = *new std::string(scratch_file("files"));
  return folder;
}

// The input a NAME spelled `spelling` names, and its base name, given the files that exist.
struct Named {
  std::string base;
  std::string input;
};

Named named(const std::string& base, int spelling,
            const std::map<std::string, std::string>& files) {
  // The extension in capitals is the input's only when that file exists.
  if (spelling == 3 && files.count(base + ".REF") == 0) return {base + ".REF", base + ".REF.ref"};
  return {base, base + (spelling == 3 ? ".REF" : ".ref")};
}

// A name outside quotes: with other_quoting its blanks escaped, as some terminals paste a name.
std::string escaped(const Scenario& s, const std::string& path) {
  if (!s.other_quoting) return path;
  std::string text;
  for (const char c : path) {
    if (c == ' ') text += '\\';
    text += c;
  }
  return text;
}

std::string quoted(const Scenario& s, const std::string& text) {
  const char quote = s.other_quoting ? '\'' : '"';
  return quote + text + quote;
}

// What the NAME or the typed name says for a base, spelled.
std::string spelled(const Scenario& s, const std::string& path, int spelling) {
  switch (spelling) {
    case 1: return escaped(s, path) + ".ref";
    case 2: return quoted(s, path);
    case 3: return escaped(s, path) + ".REF";
    default: return escaped(s, path);
  }
}

std::string typed_text(const Scenario& s, const std::string& path) {
  switch (s.typed) {
    case Typed::plain: return escaped(s, path);
    case Typed::suffix: return escaped(s, path) + ".ref";
    case Typed::quoted: return quoted(s, path);
    case Typed::blanks: return "  " + escaped(s, path) + "  ";
    case Typed::zero: return "0";
    case Typed::empty: return "";
    case Typed::quoted_suffix: return quoted(s, path + ".ref");
    case Typed::upper: return escaped(s, path) + ".REF";
  }
  return path;
}

void set_variable(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

// The words of the options: each group goes to the command line or to REFCIF_OPTIONS; the
// arguments end with the NAMEs.
struct Words {
  std::vector<std::string> arguments;  // after the program's name
  std::vector<std::string> variable;
  std::string argument_bundle;
  std::string variable_bundle;
  std::set<std::string> in_variable;  // the long names of the options given there
};

void add_group(Words& words, bool in_variable, std::vector<std::string> group) {
  auto& to = in_variable ? words.variable : words.arguments;
  to.insert(to.end(), group.begin(), group.end());
}

// Whether the name given, missing as a file, ends with the input's extension and is a folder
// (a stale one of -s): the program takes an existing name ending so for the input itself.
bool names_a_folder(const NameRun& name, const std::map<std::string, std::string>& files) {
  const std::string& given = name.base;  // the whole name, its input missing
  if (name.input_present || given.size() < 4) return false;
  std::string suffix = given.substr(given.size() - 4);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto after = files.lower_bound(given + "/");
  return suffix == ".ref" && after != files.end() &&
         after->first.compare(0, given.size() + 1, given + "/") == 0;
}

// The -t and -o values given: in the scratch folder with the system's files.
std::string asked_table(const Scenario& s, const ScenarioRun& run) {
  return run.table.empty() || s.table_refused ? run.table : run.prefix + run.table;
}
std::string asked_output_dir(const Scenario& s, const ScenarioRun& run) {
  return s.output_dir ? run.prefix + OUTPUT_DIR : std::string();
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(out.good(), "cannot write a file of the scratch folder");
}

// What an interrupt would do at each write to the error stream, looked at without sending one:
// on a terminal, the line the program drew there must go; and each set of collected records it
// would write must end with a whole record.
struct InterruptWatch {
  const MemoryFiles& files;
  bool terminal;
  std::size_t seen = 0;
  Terminal screen;

  static void after_write(void* context) { static_cast<InterruptWatch*>(context)->look(); }

  void catch_up() {
    screen.feed(std::string_view(files.errors).substr(seen));
    seen = files.errors.size();
  }

  void look() {
    if (terminal) catch_up();
    if (terminal && !is_blank(screen.screen().current)) {
      const std::string left = screen.line_after_interrupt(platform::current_interrupt_text());
      if (!is_blank(left)) fail("an interrupt now would leave '" + left + "' on the terminal");
    }
    platform::CollectedBytes* sets[platform::WATCHED_MAX];
    const std::size_t count = platform::watched_collected(sets);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t bytes = sets[i]->count.load();
      if (bytes > 0 && sets[i]->bytes[bytes - 1] != '\n') {
        fail("an interrupt now would write a record cut short");
      }
    }
  }
};

// The inputs, each base's file named as its first NAME spells it, and what each NAME names.
void plan_names(const Scenario& s, ScenarioRun& run) {
  const int count = s.names == 0 ? 1 : s.names;
  const bool default_files = s.names == 0 && (s.typed == Typed::zero || s.typed == Typed::empty);
  std::vector<int> spellings;
  for (int i = 0; i < count; ++i) {
    const int index = s.repeated_name && i == count - 1 ? 0 : i;
    const int spelling =
        s.names == 0 ? (s.typed == Typed::upper ? 3 : 0) : (s.name_spellings >> (2 * i)) & 3;
    spellings.push_back(spelling);
    const bool missing = s.missing_input && i == count - 1 && !(s.repeated_name && index == 0);
    if (default_files) {
      if (!missing) run.files_before[s.fort_variables ? "d25.ref" : "fort.25"] = s.inputs[0];
    } else if (!missing && index == i) {
      run.files_before[base_of(s, index) + std::string(spelling == 3 ? ".REF" : ".ref")] =
          s.inputs[static_cast<std::size_t>(index)];
    }
  }
  for (int i = 0; i < count; ++i) {
    const int index = s.repeated_name && i == count - 1 ? 0 : i;
    const int spelling = spellings[static_cast<std::size_t>(i)];
    NameRun name;
    name.input_index = static_cast<std::size_t>(index);
    if (default_files) {
      name.default_files = true;
      name.base = s.fort_variables ? "d25.ref" : "fort.25";
      name.input = name.base;
      name.output = s.fort_variables ? "d27.cif" : "fort.27";
      name.diagnostics = s.fort_variables ? "d26.err" : "fort.26";
    } else {
      const Named n = named(base_of(s, index), spelling, run.files_before);
      name.base = n.base;
      name.input = n.input;
      const std::string out = s.output_dir ? std::string(OUTPUT_DIR) + "/" + n.base : n.base;
      name.output = s.split ? out : out + ".cif";
      name.diagnostics = out + ".err";
    }
    name.input_present = run.files_before.count(name.input) != 0;
    if (s.names > 0)
      run.planned_names.push_back(spelled(s, run.prefix + base_of(s, index), spelling));
    run.runs.push_back(name);
  }
  if (s.table) run.table = s.table_refused ? "/dev/full" : TABLE_FILE;
  if (s.output_dir) run.output_dir = OUTPUT_DIR;
}

// Every output stands before the run; a folder of -s with a .cif and a file of another kind.
void add_stale_outputs(const Scenario& s, ScenarioRun& run) {
  for (const NameRun& name : run.runs) {
    // A folder of -o that does not stand holds nothing.
    if (s.output_dir_missing && name.output.compare(0, 4, std::string(OUTPUT_DIR) + "/") == 0)
      continue;
    if (s.split && !name.default_files) {
      run.files_before[name.output + "/000009-old.cif"] = STALE_BYTES;
      run.files_before[name.output + "/notes.txt"] = STALE_BYTES;
    } else {
      run.files_before[name.output] = STALE_BYTES;
    }
    run.files_before[name.diagnostics] = STALE_BYTES;
  }
}

// The command line's arguments and REFCIF_OPTIONS's words, the options in the order of the
// option table, each group where the placement bits put it.
Words command_words(const Scenario& s, const ScenarioRun& run) {
  Words words;
  int group = 0;
  const auto placed = [&] { return (s.placement >> (group++ % 8) & 1) != 0; };
  const auto add_switch = [&](bool on, char letter, const char* name) {
    const bool in_variable = placed();
    if (!on) return;
    if (in_variable) words.in_variable.insert(name);
    if (letter == '\0' || s.long_names)
      return add_group(words, in_variable, {std::string("--") + name});
    if (!s.bundled) return add_group(words, in_variable, {std::string{'-', letter}});
    std::string& bundle = in_variable ? words.variable_bundle : words.argument_bundle;
    if (bundle.empty()) bundle = "-";
    bundle += letter;
  };
  const auto add_value = [&](bool on, char letter, const char* name, const std::string& value) {
    const bool in_variable = placed();
    if (!on) return;
    if (in_variable) words.in_variable.insert(name);
    if (s.values_with_equals)
      return add_group(words, in_variable, {std::string("--") + name + "=" + value});
    if (s.values_attached && letter != '\0')
      return add_group(words, in_variable, {std::string{'-', letter} + value});
    if (s.long_names || letter == '\0')
      return add_group(words, in_variable, {std::string("--") + name, value});
    add_group(words, in_variable, {std::string{'-', letter}, value});
  };
  add_switch(s.existing == Existing::replace, 'y', "yes");
  add_switch(s.existing == Existing::keep, 'n', "no-clobber");
  add_switch(s.quiet, 'q', "quiet");
  add_switch(s.keep_going, 'k', "keep-going");
  add_switch(s.ascii, '\0', "ascii");
  add_switch(s.explicit_symmetry, 'x', "explicit");
  add_value(s.displacement != '\0', '\0', "displacement", std::string(1, s.displacement));
  add_switch(s.split, 's', "split");
  add_switch(s.unique_names, '\0', "unique-names");
  add_value(s.output_dir, 'o', "output-dir", asked_output_dir(s, run));
  add_value(s.table, 't', "table", asked_table(s, run));
  add_switch(s.buffered, 'B', "buffered");
  add_switch(s.utf8, '\0', "utf8");
  if (!words.argument_bundle.empty()) words.arguments.push_back(words.argument_bundle);
  if (!words.variable_bundle.empty()) words.variable.push_back(words.variable_bundle);
  if (!s.option_text.empty()) {
    (s.option_text_in_variable ? words.variable : words.arguments).push_back(s.option_text);
  }
  if (s.double_dash && !run.planned_names.empty()) words.arguments.push_back("--");
  words.arguments.insert(words.arguments.end(), run.planned_names.begin(), run.planned_names.end());
  return words;
}

// The name typed, then an answer a question.
std::string console_input_of(const Scenario& s, const ScenarioRun& run) {
  std::string input;
  if (s.names == 0) input = typed_text(s, run.prefix + base_of(s, 0)) + "\n";
  for (int question = 0; question < 4; ++question) {
    const int answer = s.answers >> (2 * question) & 3;
    if (answer == 3) break;
    input += answer == 0 ? "Y\n" : answer == 1 ? " no\n" : "\n";
  }
  return input;
}

// The files before the run, in the set or in the emptied scratch folder; the environment.
void place_files(const Scenario& s, const ScenarioRun& run, MemoryFiles& files) {
  files.system_files = s.system_files;
  files.console_input = run.console_input;
  if (s.system_files) {
    std::error_code ignored;
    fs::remove_all(system_folder(), ignored);
    fs::create_directories(system_folder());
    if (s.output_dir && !s.output_dir_missing)
      fs::create_directory(system_folder() + "/" + OUTPUT_DIR);
    for (const auto& [name, bytes] : run.files_before) {
      const fs::path path = fs::path(system_folder()) / name;
      fs::create_directories(path.parent_path());
      write_all(path, bytes);
    }
  } else {
    for (const auto& [name, bytes] : run.files_before) files.files.push_back({name, bytes});
    if (s.output_dir && !s.output_dir_missing) files.folders.emplace_back(OUTPUT_DIR);
  }
  set_variable("TERM", s.dumb_terminal ? "dumb" : "xterm");
  const std::string fort[] = {run.prefix + "d25.ref", run.prefix + "d26.err",
                              run.prefix + "d27.cif"};
  set_variable("FORT25", s.fort_variables ? fort[0].c_str() : nullptr);
  set_variable("FORT26", s.fort_variables ? fort[1].c_str() : nullptr);
  set_variable("FORT27", s.fort_variables ? fort[2].c_str() : nullptr);
}

// The options the parse took, their texts kept: the command line points into the words.
TakenOptions taken_options(const CommandLine& command) {
  TakenOptions taken;
  taken.action = command.action;
  taken.switches = command;
  taken.switches.names.clear();
  taken.switches.table = {};
  taken.switches.output_dir = {};
  for (const std::string_view name : command.names) taken.names.emplace_back(name);
  taken.table = command.table;
  taken.output_dir = command.output_dir;
  return taken;
}

// The conversions, with the interrupt watched at every write to the error stream and once more
// after the batch, when nothing is left for it to write.
void convert(const Scenario& s, const CommandLine& command, MemoryFiles& files, ScenarioRun& run) {
  const Terminals terminals{s.input_terminal, s.output_terminal, s.error_terminal};
  InterruptWatch watch{files, s.error_terminal, 0, {}};
  files.error_written = InterruptWatch::after_write;
  files.written_context = &watch;
  // Kept from execution to execution, as a batch keeps them from NAME to NAME.
  static KeptSymmetry& kept = *new KeptSymmetry();
  run.status = run_conversions(command, terminals, &kept);
  watch.catch_up();
  run.screen = watch.screen.take_screen();
  platform::CollectedBytes* sets[platform::WATCHED_MAX];
  if (platform::watched_collected(sets) != 0) {
    fail("collected records are still watched after the batch: an interrupt would write them");
  }
  if (!platform::current_interrupt_text().empty()) {
    fail("an interrupt after the batch would still write its text");
  }
}

void collect_files(const Scenario& s, MemoryFiles& files, ScenarioRun& run) {
  run.console_output = std::move(files.console_output);
  run.errors = std::move(files.errors);
  if (s.system_files) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(system_folder())) {
      if (!entry.is_regular_file()) continue;
      run.files_after[fs::relative(entry.path(), system_folder()).string()] =
          read_all(entry.path());
    }
  } else {
    for (MemoryFile& file : files.files) run.files_after[file.name] = std::move(file.bytes);
  }
}

}  // namespace

ScenarioRun run_scenario(const Scenario& s, Paths paths) {
  ScenarioRun run;
  run.prefix = s.system_files ? system_folder() + "/" : std::string();
  plan_names(s, run);
  if (s.stale_outputs) add_stale_outputs(s, run);
  for (NameRun& name : run.runs) name.input_is_folder = names_a_folder(name, run.files_before);
  const Words words = command_words(s, run);
  run.options_in_variable = words.in_variable;
  run.console_input = console_input_of(s, run);
  MemoryFiles files;
  place_files(s, run, files);

  std::vector<const char*> argv{"refcif"};
  for (const std::string& argument : words.arguments) argv.push_back(argument.c_str());
  std::string variable;
  for (const std::string& word : words.variable) variable += (variable.empty() ? "" : " ") + word;
  chosen_paths = paths;
  use_memory_files(&files);
  std::string kept_words;
  const CommandLine command =
      parse_with_environment(argv, words.variable.empty() ? nullptr : variable.c_str(), kept_words);
  run.taken = taken_options(command);
  run.ran = command.action == CommandAction::convert && run.taken.names == run.planned_names &&
            run.taken.table == asked_table(s, run) &&
            run.taken.output_dir == asked_output_dir(s, run) && (s.system_files || !command.split);
  if (run.ran) {
    convert(s, command, files, run);
  } else {
    run.status = command.action == CommandAction::usage_error ? USAGE_ERROR_STATUS : RUN_OK;
  }
  use_memory_files(nullptr);
  chosen_paths = Paths::fast;
  collect_files(s, files, run);
  return run;
}

std::string describe(const ScenarioRun& run) {
  std::ostringstream out;
  const auto shown = [](const std::string& bytes) {
    std::string text;
    for (const char c : bytes.substr(0, 4000)) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\n' || (byte >= 0x20 && byte < 0x7F)) {
        text += c;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        text += hex;
      }
    }
    return text +
           (bytes.size() > 4000 ? "\n[... " + std::to_string(bytes.size()) + " bytes]\n" : "");
  };
  out << "names:";
  for (const std::string& name : run.planned_names) out << " [" << name << "]";
  out << "\nconsole input: [" << shown(run.console_input) << "]\nran: " << run.ran
      << "\nstatus: " << run.status << "\n";
  for (const NameRun& name : run.runs) {
    out << "run: " << name.input << " -> " << name.output << ", " << name.diagnostics
        << (name.input_present ? "" : " (no input)") << "\n";
  }
  for (const auto& [name, bytes] : run.files_before)
    out << "== before " << name << "\n" << shown(bytes) << "\n";
  for (const auto& [name, bytes] : run.files_after)
    out << "== after " << name << "\n" << shown(bytes) << "\n";
  out << "== console\n"
      << shown(run.console_output) << "\n== errors\n"
      << shown(run.errors) << "\n";
  return out.str();
}

void keep_files(const ScenarioRun& run, const std::string& folder) {
  const auto keep = [&](const std::string& name, const std::string& bytes) {
    const fs::path path = fs::path(folder) / name;
    fs::create_directories(path.parent_path());
    write_all(path, bytes);
  };
  for (const auto& [name, bytes] : run.files_before) keep("before/" + name, bytes);
  for (const auto& [name, bytes] : run.files_after) keep("after/" + name, bytes);
  keep("console", run.console_output);
  keep("errors", run.errors);
}

}  // namespace refcif::fuzz
