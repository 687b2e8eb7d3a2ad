#include "harness/content_checks.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "common/cif_check.hpp"
#include "fuzz_support.hpp"
#include "harness/block_checks.hpp"
#include "harness/cif_reading.hpp"
#include "harness/ref_model.hpp"
#include "harness/table_checks.hpp"
#include "harness/terminal_screen.hpp"
#include "harness/text_compare.hpp"
#include "platform/platform.hpp"
#include "records/exit_status.hpp"
#include "records/fatal_report.hpp"

namespace refcif::fuzz {
namespace {

constexpr const char* NAME_PROMPT = " Enter name of multiple REF (no extension) :";
constexpr const char* OVERWRITE_PROMPT = " Target .txt file already exists. Overwrite? Y/N [Y]:";

// not_converted: an earlier NAME of the run wrote its .cif (or folder) or .err.
enum class Outcome { missing, kept, refused, console_ended, converted, not_converted };

struct NameOutcome {
  Outcome outcome = Outcome::converted;
  ModelInput model;
  std::string echo;  // of the model's formulas
};

// Whether an output was found right before for the same input and the same options that shape
// it: the checks are a function of these alone, and mutations often leave an output as it was
// (a bit of the option block that touches no block, bytes that no record reads). Keeps the hash
// in a table of fixed size, each in the slot its value names: no allocation, which would make
// libFuzzer run each input again to look for a leak.
bool verified_before(std::size_t key) {
  constexpr std::size_t SLOTS = std::size_t{1} << 20;  // 8 MB
  static std::size_t* const verified = new std::size_t[SLOTS]();
  std::size_t& slot = verified[key % SLOTS];
  if (slot == key) return true;
  slot = key;
  return false;
}

// `text` read by gemmi into the document at `place` of a set kept from execution to execution,
// whose arrays each reading reuses. Its blocks stay where they are while other places are read.
const CifDocument& read_back(std::string_view text, std::size_t place) {
  static std::vector<CifDocument>& documents = *new std::vector<CifDocument>();
  if (place >= documents.size()) documents.resize(place + 1);
  read_cif(text, documents[place]);
  return documents[place];
}

bool starts_with(std::string_view text, std::string_view start) {
  return starts_with_text(text, start);
}

class RunCheck {
 public:
  RunCheck(const Scenario& s, const ScenarioRun& run)
      : s_(s), run_(run), taken_(run.taken.switches) {}

  void check() {
    check_parse();
    if (!run_.ran) {
      if (run_.files_after != run_.files_before)
        fail("a command line that was not run changed files");
      return;
    }
    if (s_.output_dir_missing) return check_missing_output_dir();
    if (!run_.table.empty() && run_.table == "/dev/full") return check_refused_table();
    decide();
    check_status();
    check_console();
    check_files();
    check_outputs();
    if (!run_.table.empty()) check_table();
    check_error_stream();
  }

 private:
  // Of --ascii and --utf8, which exclude each other, the one on the command line wins over the
  // variable's; both in one place are a usage error.
  bool utf8_conflict() const {
    return s_.ascii && s_.utf8 &&
           run_.options_in_variable.count("ascii") == run_.options_in_variable.count("utf8");
  }
  bool ascii_given() const {
    return s_.ascii && !(s_.utf8 && run_.options_in_variable.count("ascii") != 0);
  }
  bool utf8_given() const {
    return s_.utf8 && !(s_.ascii && run_.options_in_variable.count("utf8") != 0);
  }

  void check_parse() const {
    if (!s_.option_text.empty()) return;
    const CommandLine& c = taken_;
    if (utf8_conflict()) {
      if (run_.taken.action != CommandAction::usage_error)
        fail("--ascii and --utf8 given together were taken");
      return;
    }
    if (run_.taken.action != CommandAction::convert) fail("the options given were refused");
    if (!(c.yes == (s_.existing == Existing::replace) &&
          c.no_clobber == (s_.existing == Existing::keep) && c.quiet == s_.quiet &&
          c.keep_going == s_.keep_going && c.ascii == ascii_given() && c.utf8 == utf8_given() &&
          c.explicit_symmetry == s_.explicit_symmetry && c.split == s_.split &&
          c.unique_names == s_.unique_names && c.displacement == s_.displacement &&
          c.buffered == s_.buffered))
      fail("the options were not parsed as given");
    if (!run_.ran) fail("the NAMEs, the table or the output folder were not parsed as given");
  }

  // The texts of the CIF in ASCII: asked for, or with -x unless --utf8 keeps UTF-8.
  bool ascii_output() const { return taken_.ascii || (taken_.explicit_symmetry && !taken_.utf8); }

  // A -o folder that does not stand is said before anything is asked, read or written.
  void check_missing_output_dir() const {
    if (run_.status != USAGE_ERROR_STATUS)
      fail("status " + std::to_string(run_.status) + " for a -o folder that does not stand");
    if (!run_.console_output.empty()) fail("the console was written before the -o folder was seen");
    if (run_.files_after != run_.files_before)
      fail("files changed although the -o folder is missing");
    const std::string line = "refcif: -o " + run_.prefix + run_.output_dir + ": no such folder\n";
    if (run_.errors != line) fail("the error stream holds '" + run_.errors.substr(0, 300) + "'");
  }

  void check_refused_table() const {
    if (run_.status != fatal_status(IoError::write_failure))
      fail("a table that cannot be written did not end the batch with report 38");
    if (run_.files_after != run_.files_before)
      fail("files changed although the table could not be written");
  }

  bool exists(const std::string& name) const {
    if (existing_.count(name) != 0) return true;
    for (const std::string& file : existing_) {
      if (starts_with(file, name + "/")) return true;
    }
    return false;
  }

  // What each NAME must have done, in order, with the console it meets.
  void decide() {
    for (const auto& [name, bytes] : run_.files_before) existing_.insert(name);
    std::size_t answer = 0;
    std::vector<std::string> answers;
    for (std::size_t start = 0; start < run_.console_input.size();) {
      const std::size_t end = run_.console_input.find('\n', start);
      answers.push_back(run_.console_input.substr(start, end - start));
      start = end + 1;
    }
    if (s_.names == 0) ++answer;  // the name typed
    for (std::size_t i = 0; i < run_.runs.size(); ++i) {
      const NameRun& name = run_.runs[i];
      NameOutcome& out = outcomes_.emplace_back();
      if (s_.names == 0) console_ += NAME_PROMPT;
      std::optional<std::uint32_t> failure;
      const auto earlier = writer_.count(name.output) != 0 ? writer_.find(name.output)
                                                           : writer_.find(name.diagnostics);
      if (s_.names > 0 && earlier != writer_.end()) {
        out.outcome = Outcome::not_converted;
        failure = RUN_NOT_REPLACED;
        const std::string full = platform::full_path(run_.prefix + earlier->first);
        not_converted_lines_.push_back(
            "refcif: " + platform::full_path(run_.prefix + name.input) +
            ": not converted: its output " + full + " would replace the one written for " +
            platform::full_path(run_.prefix + run_.runs[earlier->second].input));
      } else if (!name.input_present) {
        out.outcome = Outcome::missing;
        failure =
            fatal_status(name.input_is_folder ? IoError::open_failure : IoError::file_not_found);
      } else if (!name.default_files && exists(name.output)) {
        if (taken_.yes) {
          out.outcome = Outcome::converted;
        } else if (taken_.no_clobber) {
          out.outcome = Outcome::kept;
        } else if (s_.names > 0 && !s_.input_terminal) {
          out.outcome = Outcome::refused;
          failure = RUN_NOT_REPLACED;
        } else {
          console_ += OVERWRITE_PROMPT;
          if (answer >= answers.size()) {
            out.outcome = Outcome::console_ended;
            failure = fatal_status(IoError::end_of_file);
            if (s_.output_terminal) console_ += "\r\n";
          } else {
            const std::string& typed = answers[answer++];
            const std::size_t first = typed.find_first_not_of(" \t");
            const bool no =
                first != std::string::npos && (typed[first] == 'n' || typed[first] == 'N');
            out.outcome = no ? Outcome::kept : Outcome::converted;
          }
        }
      }
      if (out.outcome == Outcome::converted) {
        out.model = read_model(s_.inputs[name.input_index], taken_.keep_going);
        out.echo = expected_echo(out.model);
        writer_[name.output] = i;
        writer_[name.diagnostics] = i;
        existing_.insert(name.output);
        existing_.insert(name.diagnostics);
        if (!taken_.quiet) console_ += out.echo;
        if (out.model.first_report != 0)
          failure = fatal_status(static_cast<IoError>(out.model.first_report));
      }
      // The first NAME that failed gives the batch its status.
      if (!failure_) failure_ = failure;
      if (out.outcome == Outcome::console_ended) break;
    }
  }

  bool warned() const {
    return run_.errors.find(": warning: ") != std::string::npos ||
           run_.errors.find("domain error") != std::string::npos;
  }

  // The first failure, else 3 when a NAME had warnings, else 0.
  void check_status() const {
    const std::string got = std::to_string(run_.status);
    if (failure_) {
      if (run_.status != *failure_) fail("status " + got + ", not " + std::to_string(*failure_));
    } else {
      if (run_.status != (warned() ? RUN_WITH_WARNINGS : RUN_OK))
        fail("status " + got + " for a batch " + (warned() ? "with" : "without") + " warnings");
    }
  }

  void check_console() const {
    if (run_.console_output != console_) {
      fail("the console holds '" + run_.console_output.substr(0, 300) + "', not '" +
           console_.substr(0, 300) + "'");
    }
  }

  // Whose output a file is: the NAME that wrote it last, or none.
  std::optional<std::size_t> writer_of(const std::string& file) const {
    if (const auto found = writer_.find(file); found != writer_.end()) return found->second;
    if (s_.split) {
      const std::size_t slash = file.rfind('/');
      if (slash != std::string::npos && file.size() > 4 && file.substr(file.size() - 4) == ".cif") {
        if (const auto folder = writer_.find(file.substr(0, slash)); folder != writer_.end())
          return folder->second;
      }
    }
    return std::nullopt;
  }

  void check_files() const {
    for (const auto& [name, bytes] : run_.files_after) {
      if (name == run_.table) continue;
      const std::optional<std::size_t> writer = writer_of(name);
      if (!writer) {
        const auto before = run_.files_before.find(name);
        if (before == run_.files_before.end())
          fail("a file the run was not asked to write: " + name);
        if (before->second != bytes) fail("a file that no NAME replaces was changed: " + name);
      }
    }
    for (const auto& [name, bytes] : run_.files_before) {
      const bool replaced = writer_of(name).has_value();
      if (!replaced && run_.files_after.count(name) == 0)
        fail("a file that no NAME replaces is gone: " + name);
    }
  }

  // Whole records, each ended by CR LF, as every record of a .cif is (check_cif takes a lone
  // line feed for a line end too).
  static void check_records(const std::string& text, const std::string& where) {
    if (!text.empty() && text.back() != '\n') fail(where + " ends inside a record");
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      if (at == 0 || text[at - 1] != '\r') fail(where + " has a record not ended by CR LF");
    }
  }

  void check_cif_text(const std::string& text, const std::string& where) const {
    check_records(text, where);
    if (const CifProblem problem = check_cif(text, {.ascii_only = ascii_output()})) {
      fail(where + " is not well-formed: line " + std::to_string(problem.line) + ": " +
           std::string(problem.what));
    }
  }

  BlockOptions block_options(const NameRun& name) const {
    BlockOptions options;
    options.explicit_symmetry = taken_.explicit_symmetry;
    options.displacement = taken_.displacement;
    options.unique_names = taken_.unique_names;
    options.split = taken_.split && !name.default_files;  // the default files are never split
    const std::string base = name.default_files ? name.input : name.base;
    std::string last = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
    for (char& c : last) {
      const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
      if (!kept) c = '_';
    }
    options.name_base = last.substr(0, 40);
    return options;
  }

  // The input, the output and what of the options and names shapes the checks of a .cif.
  std::size_t output_key(const NameRun& name, std::string_view cif) const {
    const std::hash<std::string_view> hash;
    const std::size_t options = taken_.keep_going | ascii_output() << 1 |
                                taken_.explicit_symmetry << 2 | taken_.unique_names << 3 |
                                static_cast<std::size_t>(taken_.displacement) << 4;
    return ((hash(s_.inputs[name.input_index]) * 1'000'003u ^ hash(cif)) * 1'000'003u ^
            hash(block_options(name).name_base)) *
               31u ^
           options;
  }

  // The lines of the error stream about the input of `name`, by its full path.
  std::vector<std::string_view> input_lines(const NameRun& name) const {
    const std::string start = "refcif: " + platform::full_path(run_.prefix + name.input) + ":";
    std::vector<std::string_view> lines;
    for (const std::string_view line : run_.screen.lines()) {
      if (starts_with(line, start)) lines.push_back(line);
    }
    return lines;
  }

  // The comment records of a CIF, outside its text fields, each with its line end.
  static std::vector<std::string_view> comment_records(std::string_view text) {
    std::vector<std::string_view> comments;
    bool in_text_field = false;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size() - 1);
      const std::string_view record = text.substr(start, end + 1 - start);
      if (record.front() == ';') in_text_field = !in_text_field;
      if (!in_text_field && record.front() == '#') comments.push_back(record);
      start = end + 1;
    }
    return comments;
  }

  // A run that ended before its input did ends its CIF with a note after its last whole item,
  // that names where and counts the complete blocks; any other CIF has none. With -k each block
  // given up has its comment.
  void check_ending(const std::string& text, const NameRun& name, const NameOutcome& out,
                    bool last_file, bool split) const {
    constexpr std::string_view NOTE = "# refcif: the conversion ended here: ";
    const std::vector<std::string_view> comments = comment_records(text);
    std::size_t notes = 0;
    for (const std::string_view comment : comments) notes += comment.starts_with(NOTE);
    const bool ended = out.model.ended_by_report && last_file;
    if (notes != (ended ? 1 : 0) || (ended && !comments.back().starts_with(NOTE)) ||
        (ended && comments.back().data() + comments.back().size() != text.data() + text.size()))
      fail(name.output + (ended ? " does not end with the note of a run that ended early"
                                : " has the note of a run that ended early"));
    if (ended) {
      const std::string record(comments.back());
      const std::string where = std::string(NOTE) + run_.prefix + name.input + ":";
      if (!starts_with(record, where) || record.size() <= where.size() ||
          record[where.size()] < '0' || record[where.size()] > '9')
        fail(name.output + " ends with the note '" + record.substr(0, 300) + "'");
      std::size_t complete = 0;
      for (std::size_t b = 0; b + 1 < out.model.blocks.size(); ++b)
        complete += out.model.blocks[b].end == BlockEnd::complete;
      const std::string count = ", after " + std::to_string(complete) +
                                (complete == 1 ? " complete block\r\n" : " complete blocks\r\n");
      constexpr std::size_t NOTE_MAX = 2048;
      if (record.size() < NOTE_MAX && !record.ends_with(count))
        fail(name.output + " ends with the note '" + record.substr(0, 300) + "', not '..." + count +
             "'");
    }
    if (split) return;
    const std::string comment = "# refcif: block not converted: " + run_.prefix + name.input + ":";
    std::size_t given_up_comments = 0;
    for (const std::string_view record : comments) given_up_comments += record.starts_with(comment);
    std::size_t given_up = 0;
    for (std::size_t b = 0; b < out.model.blocks.size(); ++b) given_up += out.model.given_up(b);
    if (given_up_comments != given_up)
      fail(name.output + " has " + std::to_string(given_up_comments) +
           " comments of blocks not converted, for " + std::to_string(given_up) +
           " blocks given up");
  }

  void check_outputs() {
    for (std::size_t i = 0; i < run_.runs.size() && i < outcomes_.size(); ++i) {
      const NameRun& name = run_.runs[i];
      const NameOutcome& out = outcomes_[i];
      if (out.outcome != Outcome::converted) continue;
      const auto err = run_.files_after.find(name.diagnostics);
      if (err == run_.files_after.end())
        fail("no " + name.diagnostics + " after converting " + name.input);
      if (writer_.at(name.diagnostics) == i) {
        const std::string& echo = out.echo;
        if (err->second != echo) {
          fail(name.diagnostics + " holds '" + err->second.substr(0, 300) + "', not the echo '" +
               echo.substr(0, 300) + "'");
        }
      }
      if (writer_.at(name.output) != i) continue;
      // An atom row no reader reads alike: only its shape is checked.
      const bool readable = !has_unquotable_field(out.model);
      std::size_t documents = 0;
      std::vector<const CifBlock*> blocks;
      if (taken_.split && !name.default_files) {
        std::vector<std::string> files;
        for (const auto& [file, bytes] : run_.files_after) {
          if (starts_with(file, name.output + "/") && file.size() > 4 &&
              file.substr(file.size() - 4) == ".cif")
            files.push_back(file);
        }
        std::vector<std::optional<std::string>> expected;
        for (std::size_t b = 0; b < out.model.blocks.size(); ++b) {
          if (out.model.given_up(b)) continue;
          const std::optional<std::string> file = split_name(b + 1, out.model.blocks[b].title);
          expected.push_back(file ? std::optional(name.output + "/" + *file) : std::nullopt);
        }
        bool names_fit = files.size() == expected.size();
        for (std::size_t f = 0; names_fit && f < files.size(); ++f) {
          // A title beyond ASCII: its place only, as the file's name begins.
          names_fit = expected[f] ? files[f] == *expected[f]
                                  : starts_with(files[f], name.output + "/") &&
                                        files[f].size() > name.output.size() + 8 &&
                                        files[f][name.output.size() + 7] == '-';
        }
        if (!names_fit) {
          std::string listed;
          for (const std::string& file : files) listed += " " + file;
          std::string wanted;
          for (const auto& file : expected) wanted += " " + file.value_or("(beyond ASCII)");
          fail("the folder of -s holds" + listed + ", not" + wanted);
        }
        for (std::size_t f = 0; f < files.size(); ++f) {
          const std::string& text = run_.files_after.at(files[f]);
          check_cif_text(text, files[f]);
          check_ending(text, name, out, f + 1 == files.size(), true);
          if (!readable) continue;
          const CifDocument& document = read_back(text, documents++);
          if (!document.error.empty())
            fail("gemmi cannot read " + files[f] + ": " + document.error);
          if (document.blocks.size() != 1)
            fail(files[f] + " holds " + std::to_string(document.blocks.size()) + " blocks");
          blocks.push_back(&document.blocks.front());
        }
      } else {
        const auto cif = run_.files_after.find(name.output);
        if (cif == run_.files_after.end())
          fail("no " + name.output + " after converting " + name.input);
        if (verified_before(output_key(name, cif->second))) continue;
        check_cif_text(cif->second, name.output);
        check_ending(cif->second, name, out, true, false);
        if (!readable) continue;
        const CifDocument& document = read_back(cif->second, documents++);
        if (!document.error.empty())
          fail("gemmi cannot read " + name.output + ": " + document.error);
        for (const CifBlock& block : document.blocks) blocks.push_back(&block);
      }
      if (readable)
        check_blocks(out.model, blocks, block_options(name), input_lines(name), name.output,
                     facts_[i]);
    }
  }

  void check_table() const {
    const auto table = run_.files_after.find(run_.table);
    if (table == run_.files_after.end()) fail("no table of blocks");
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < table->second.size();) {
      const std::size_t end = table->second.find('\n', start);
      if (end == std::string::npos) fail("the table ends inside a row");
      rows.push_back(table->second.substr(start, end - start));
      start = end + 1;
    }
    if (rows.empty() || rows.front() != table_header(taken_.split))
      fail("the table's header row is '" + (rows.empty() ? std::string() : rows.front()) + "'");
    std::size_t row = 1;
    for (std::size_t i = 0; i < run_.runs.size() && i < outcomes_.size(); ++i) {
      const NameOutcome& out = outcomes_[i];
      if (out.outcome != Outcome::converted) continue;
      const BlockOptions options = block_options(run_.runs[i]);
      for (std::size_t b = 0; b < out.model.blocks.size(); ++b) {
        const ModelBlock& block = out.model.blocks[b];
        // A block that ends the run at a report has no row.
        const bool ended_run = out.model.ended_by_report && b + 1 == out.model.blocks.size();
        if (ended_run || (block.end != BlockEnd::complete && block.end != BlockEnd::cell_refused))
          continue;
        if (row >= rows.size())
          fail("the table lacks the row of block " + std::to_string(b + 1) + " of " +
               run_.runs[i].input);
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
          const std::size_t end = rows[row].find('\t', start);
          fields.push_back(rows[row].substr(start, end - start));
          if (end == std::string::npos) break;
          start = end + 1;
        }
        const std::string at = "table row " + std::to_string(row);
        TableRowPlace place;
        place.index = b;
        place.input = run_.prefix + run_.runs[i].input;
        place.file_column = taken_.split;
        if (options.split) place.split_folder = run_.prefix + run_.runs[i].output;
        const auto facts = facts_.find(i);
        if (facts != facts_.end() && b < facts->second.size()) place.facts = &facts->second[b];
        check_table_row(fields, block, options, place, at);
        ++row;
      }
    }
    if (row != rows.size()) fail("the table has rows beyond the blocks converted");
  }

  void check_error_stream() const {
    const Screen& screen = run_.screen;
    const std::vector<std::string_view> screen_lines = screen.lines();
    for (const std::string_view line : screen_lines) {
      if (!starts_with(line, "refcif: "))
        fail("a line of the error stream that is no message: " + std::string(line.substr(0, 200)));
    }
    if (!is_blank(screen.current))
      fail("the terminal is left with '" + screen.current.substr(0, 200) + "' on its last line");
    const bool progress = taken_.quiet && s_.error_terminal;
    const auto has_line = [&](const std::string& start) {
      for (const std::string_view line : screen_lines) {
        if (starts_with(line, start)) return true;
      }
      return false;
    };
    for (const std::string& line : not_converted_lines_) {
      if (!has_line(line)) fail("no line '" + line + "'");
    }
    for (std::size_t i = 0; i < run_.runs.size() && i < outcomes_.size(); ++i) {
      const NameOutcome& out = outcomes_[i];
      const std::string start = "refcif: " + run_.prefix + run_.runs[i].input + ": ";
      // The report about the input, and with -k the count of the blocks given up.
      if (out.model.first_report != 0) {
        const std::string report =
            "refcif: severe (" + std::to_string(out.model.first_report) + "): ";
        if (!has_line(report)) fail("no report '" + report + "...' for " + run_.runs[i].input);
      }
      if (out.outcome == Outcome::converted && taken_.keep_going && !out.model.ended_by_report &&
          out.model.refused_blocks() > 0) {
        const std::size_t blocks = out.model.blocks.size();
        // Named as the messages about the input name it: by its full path.
        const std::string failed =
            "refcif: " + platform::full_path(run_.prefix + run_.runs[i].input) + ": " +
            std::to_string(out.model.refused_blocks()) + " of " + std::to_string(blocks) +
            (blocks == 1 ? " block" : " blocks") + " failed";
        if (!has_line(failed)) fail("no line '" + failed + "'");
      }
      // A NAME given twice may have a summary line each time.
      std::size_t lines = 0;
      for (const std::string_view line : screen_lines) {
        if (!starts_with(line, start)) continue;
        const std::size_t digits = line.find_first_not_of("0123456789", start.size());
        lines += digits != start.size() && digits != std::string::npos &&
                 line.compare(digits, 6, " block") == 0;
      }
      std::size_t expected = 0;
      for (std::size_t j = 0; j < run_.runs.size() && j < outcomes_.size(); ++j) {
        if (run_.runs[j].input != run_.runs[i].input || outcomes_[j].outcome != Outcome::converted)
          continue;
        expected += progress && !outcomes_[j].model.ended_by_report;
      }
      if (lines != expected)
        fail(std::to_string(lines) + " summary lines for " + run_.runs[i].input + ", not " +
             std::to_string(expected));
      if (out.outcome != Outcome::converted || out.model.ended_by_report || !progress) continue;
      const std::size_t blocks = out.model.blocks.size();
      std::string summary = start + std::to_string(blocks) + (blocks == 1 ? " block" : " blocks");
      if (const std::size_t refused = out.model.refused_blocks())
        summary += ", " + std::to_string(refused) + " refused";
      summary += " -> " + run_.prefix + run_.runs[i].output;
      bool found = false;
      for (const std::string_view line : screen_lines) found = found || starts_with(line, summary);
      if (!found) fail("no summary line '" + summary + "'");
    }
  }

  const Scenario& s_;
  const ScenarioRun& run_;
  const CommandLine& taken_;
  std::set<std::string> existing_;
  std::map<std::string, std::size_t> writer_;
  std::vector<NameOutcome> outcomes_;
  std::optional<std::uint32_t> failure_;
  std::string console_;
  std::vector<std::string> not_converted_lines_;
  std::map<std::size_t, std::vector<BlockFacts>> facts_;  // by NAME, of the CIFs read back
};

}  // namespace

void check_scenario_run(const Scenario& scenario, const ScenarioRun& run) {
  RunCheck(scenario, run).check();
}

}  // namespace refcif::fuzz
