#include "harness/ref_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace refcif::fuzz {
namespace {

constexpr std::size_t TITLE_BYTES = 2000;
constexpr std::size_t LINE_BYTES = 80;

// The records of the input: a line feed ends one, with a carriage return before it dropped; a
// last line without one is a record too; a record of the byte 26 alone ends the file.
class Records {
 public:
  explicit Records(std::string_view bytes) : bytes_(bytes) {
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  }

  // The next record, or nothing at the end of the file.
  std::optional<std::string_view> next() {
    if (ended_ || at_ >= bytes_.size()) return std::nullopt;
    const std::string_view rest = bytes_.substr(at_);
    if (rest == "\x1A" || rest.substr(0, 2) == "\x1A\n" || rest.substr(0, 3) == "\x1A\r\n") {
      ended_ = true;
      return std::nullopt;
    }
    const std::size_t end = rest.find('\n');
    std::string_view record = rest.substr(0, end);
    at_ = end == std::string_view::npos ? bytes_.size() : at_ + end + 1;
    if (end != std::string_view::npos && !record.empty() && record.back() == '\r')
      record.remove_suffix(1);
    ++line_;
    return record;
  }
  std::size_t line() const { return line_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t line_ = 0;
  bool ended_ = false;
};

std::string kept(std::string_view record, std::size_t length) {
  std::string text(record.substr(0, length));
  text.resize(length, ' ');
  return text;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_letter_of_exponent(char c) {
  return std::string_view("EDQedq").find(c) != std::string_view::npos;
}
bool is_truth(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }
bool ends_word(char c) { return is_blank(c) || c == ',' || c == '/' || c == ')'; }
bool ends_number(char c) { return ends_word(c) || c == '*'; }

enum class Read { value, null, end_of_list, cut, refused };

struct Item {
  Read read = Read::value;
  float value = 0.0f;
  int refusal = 0;
};

// The six cell numbers, read item by item over the records by the list rules.
class CellList {
 public:
  CellList(Records& records, std::string_view first) : records_(records), record_(first) {}

  Item next_item() {
    if (pending_ > 0) {
      --pending_;
      return repeated_;
    }
    for (;;) {
      if (!move_on()) return {Read::cut};
      if (record_[at_] != ',') break;
      ++at_;
      const bool separator = seen_value_;
      seen_value_ = false;
      if (!separator) return {Read::null};
    }
    return item(false);
  }

 private:
  // To the next character that is no blank, over record ends; false at the end of the file.
  bool move_on() {
    for (;;) {
      while (at_ < record_.size() && is_blank(record_[at_])) ++at_;
      if (at_ < record_.size()) return true;
      const std::optional<std::string_view> next = records_.next();
      if (!next) return false;
      record_ = *next;
      at_ = 0;
    }
  }

  Item item(bool repeated) {
    const char c = at_ < record_.size() ? record_[at_] : '\0';
    if (at_ >= record_.size() || c == '/') return {Read::end_of_list};
    if (c == '\'' || c == '"') return {Read::refused, 0.0f, 64};
    if (c == ')' || c == '*') return {Read::refused, 0.0f, 59};
    if (c == '(') {
      ++at_;
      const Item pair = read_pair();
      if (pair.read == Read::value) seen_value_ = true;
      return pair;
    }
    if (is_truth(c) || (c == '.' && at_ + 1 < record_.size() && is_truth(record_[at_ + 1]))) {
      const char letter = c == '.' ? record_[at_ + 1] : c;
      while (at_ < record_.size() && !ends_word(record_[at_])) ++at_;
      seen_value_ = true;
      return {Read::value, letter == 'T' || letter == 't' ? -1.0f : 0.0f};
    }
    std::size_t end = at_;
    while (end < record_.size() && !ends_number(record_[end])) ++end;
    const std::string_view token = record_.substr(at_, end - at_);
    at_ = end;
    if (const int refusal = refused_characters(token)) return {Read::refused, 0.0f, refusal};
    if (at_ < record_.size() && record_[at_] == '*') {
      // A repeat count: digits alone, not zero, once per item.
      const bool digits = !token.empty() && token.find_first_not_of("0123456789") == token.npos;
      if (repeated || !digits || token.find_first_not_of('0') == token.npos) {
        return {Read::refused, 0.0f, 59};
      }
      ++at_;
      seen_value_ = true;
      // Leading zeros count for nothing, however many ("0003*10" repeats 3 times).
      const std::string_view significant = token.substr(token.find_first_not_of('0'));
      const std::size_t count = significant.size() > 9
                                    ? 1000000000
                                    : std::strtoul(std::string(significant).c_str(), nullptr, 10);
      Item repeated_item{Read::null};
      const char after = at_ < record_.size() ? record_[at_] : '\0';
      if (at_ >= record_.size() || is_blank(after) || after == ',') {
        if (at_ < record_.size()) ++at_;
        if (after == ',') seen_value_ = false;
      } else {
        repeated_item = item(true);
        if (repeated_item.read != Read::value && repeated_item.read != Read::null)
          return repeated_item;
      }
      pending_ = count - 1;
      repeated_ = repeated_item;
      return repeated_item;
    }
    seen_value_ = true;
    return number(token);
  }

  // "(" first "," second ")": the first number, the second read and dropped; blanks and record
  // ends may stand around either.
  Item read_pair() {
    Item first;
    for (int part = 0; part < 2; ++part) {
      if (!move_on()) return {Read::cut};
      if (ends_number(record_[at_])) return {Read::refused, 0.0f, 59};
      std::size_t end = at_;
      while (end < record_.size() && !ends_number(record_[end])) ++end;
      const std::string_view token = record_.substr(at_, end - at_);
      at_ = end;
      if (const int refusal = refused_characters(token)) return {Read::refused, 0.0f, refusal};
      const Item value = number(token);
      if (value.read != Read::value) return value;
      if (part == 0) first = value;
      if (!move_on()) return {Read::cut};
      if (record_[at_] != (part == 0 ? ',' : ')')) return {Read::refused, 0.0f, 59};
      ++at_;
    }
    return first;
  }

  // 59 for a character that may not stand in a number: other than digits, signs, one point and
  // one exponent letter, or an exponent letter first.
  static int refused_characters(std::string_view token) {
    int points = 0;
    int letters = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
      const char c = token[i];
      if (is_digit(c) || is_sign(c)) continue;
      if (c == '.') {
        if (points++ > 0) return 59;
        continue;
      }
      if (is_letter_of_exponent(c)) {
        if (letters++ > 0 || i == 0) return 59;
        continue;
      }
      return 59;
    }
    return 0;
  }

  // [sign] digits [. digits] [letter [sign] digits | sign digits]: strtod of the same decimal.
  static Item number(std::string_view token) {
    std::size_t i = 0;
    std::string mantissa;
    if (i < token.size() && is_sign(token[i])) mantissa += token[i++];
    std::size_t digits = 0;
    while (i < token.size() && is_digit(token[i])) mantissa += token[i++], ++digits;
    if (i < token.size() && token[i] == '.') {
      mantissa += token[i++];
      while (i < token.size() && is_digit(token[i])) mantissa += token[i++], ++digits;
    }
    std::string exponent;
    if (i < token.size() && is_letter_of_exponent(token[i])) {
      ++i;
      if (i < token.size() && is_sign(token[i])) exponent += token[i++];
      while (i < token.size() && is_digit(token[i])) exponent += token[i++];
    } else if (i < token.size() && is_sign(token[i])) {
      exponent += token[i++];
      while (i < token.size() && is_digit(token[i])) exponent += token[i++];
    }
    if (i != token.size()) return {Read::refused, 0.0f, 64};
    if (digits == 0) return {Read::value, 0.0f};
    // Missing exponent digits count as zero.
    if (exponent.find_first_of("0123456789") == std::string::npos) exponent = "0";
    const std::string text = mantissa + "e" + exponent;
    const double value = std::strtod(text.c_str(), nullptr);
    const float stored = static_cast<float>(value);
    if (std::isinf(stored)) return {Read::refused, 0.0f, 64};
    return {Read::value, stored};
  }

  Records& records_;
  std::string_view record_;
  std::size_t at_ = 0;
  bool seen_value_ = false;
  std::size_t pending_ = 0;
  Item repeated_;
};

}  // namespace

bool is_blank_text(std::string_view text) {
  for (const char c : text) {
    if (!is_blank(c)) return false;
  }
  return true;
}

std::string_view without_trailing_blanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::size_t ModelInput::refused_blocks() const {
  std::size_t count = 0;
  for (const ModelBlock& block : blocks) count += block.end == BlockEnd::cell_refused;
  return count;
}

namespace {

// The blocks, and in `line_counts` how many atom lines each has.
void read_blocks(ModelInput& model, std::vector<std::size_t>& line_counts, std::string_view bytes,
                 bool keep_going) {
  Records records(bytes);
  float cell[6] = {};
  const auto report = [&](int number) {
    if (model.first_report == 0) model.first_report = number;
  };
  for (;;) {
    std::optional<std::string_view> title = records.next();
    if (!title) return;
    if (is_blank_text(title->substr(0, TITLE_BYTES))) {
      title = records.next();
      if (!title) return;
    }
    ModelBlock& block = model.blocks.emplace_back();
    std::size_t& line_count = line_counts.emplace_back();
    block.title_line = records.line();
    const std::string_view title_kept = title->substr(0, TITLE_BYTES);
    block.title = is_blank_text(title_kept) ? "unknown" : without_trailing_blanks(title_kept);

    const std::optional<std::string_view> formula = records.next();
    if (!formula) {
      block.end = BlockEnd::no_formula;
      report(24);
      model.ended_by_report = true;
      return;
    }
    block.formula = kept(*formula, LINE_BYTES);

    const std::optional<std::string_view> first = records.next();
    Item refused;
    std::size_t dealt = 0;
    if (!first) {
      refused.read = Read::cut;
    } else {
      CellList list(records, *first);
      for (; dealt < 6; ++dealt) {
        const Item item = list.next_item();
        if (item.read == Read::value) cell[dealt] = item.value;
        if (item.read == Read::null) continue;
        if (item.read == Read::value) continue;
        if (item.read != Read::end_of_list) refused = item;
        break;
      }
    }
    std::copy(cell, cell + 6, block.cell);
    if (refused.read == Read::cut) {
      block.end = BlockEnd::cell_cut;
      report(24);
      model.ended_by_report = true;
      return;
    }
    if (refused.read == Read::refused) {
      block.end = BlockEnd::cell_refused;
      block.refusal = refused.refusal;
      report(refused.refusal);
      if (!keep_going) {
        model.ended_by_report = true;
        return;
      }
      // The rest of the block, up to and with its blank line.
      for (;;) {
        const std::optional<std::string_view> line = records.next();
        if (!line) return;
        if (is_blank_text(*line)) break;
      }
      continue;
    }

    const std::optional<std::string_view> space_group = records.next();
    if (!space_group) {
      block.end = BlockEnd::no_space_group;
      report(24);
      model.ended_by_report = true;
      return;
    }
    block.space_group = kept(*space_group, LINE_BYTES);
    for (;;) {
      const std::optional<std::string_view> line = records.next();
      if (!line) return;
      if (is_blank_text(*line)) break;
      model.lines.push_back(*line);
      ++line_count;
    }
  }
}

}  // namespace

ModelInput read_model(std::string_view bytes, bool keep_going) {
  ModelInput model;
  std::vector<std::size_t> line_counts;
  read_blocks(model, line_counts, bytes, keep_going);
  // Each block's atom lines, now that the array no longer moves.
  std::size_t line = 0;
  for (std::size_t b = 0; b < model.blocks.size(); ++b) {
    model.blocks[b].atom_lines = {model.lines.data() + line, line_counts[b]};
    line += line_counts[b];
  }
  return model;
}

}  // namespace refcif::fuzz
