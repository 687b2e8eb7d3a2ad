// The lists of numbers this reader accepts, as it reads them (blank is a blank or a tab):
//
//   list      = item { separator item }                   until every target is dealt with
//   separator = { blank | record end } [ "," ] { blank | record end }
//   item      = "," | "/" | value | count "*" [ value | "/" ]
//   value     = number | truth | "(" number "," number ")"
//   number    = [ sign ] { digit } [ "." { digit } ] [ exponent ]
//   exponent  = letter [ sign ] { digit } | sign { digit }    letter: E D Q e d q
//   truth     = [ "." ] ( "T" | "t" | "F" | "f" ) { character but blank "," "/" ")" }
//   count     = digit { digit }                            not zero
//
// A comma that does not follow a value is a null item: its target keeps what it held. "/" ends
// the list, as does "r*/"; "r*" alone is r null items. A number ends at a blank, ",", "/", ")",
// "*" or the record end; with no digits before its exponent it is zero. Blanks and record ends
// may stand inside "( , )", whose second number is read and dropped.
// Refused, with report 59 (syntax): in a number, a character other than digits, signs, one
// point and one exponent letter, or an exponent letter first; an item that begins with ")" or
// "*"; a count that is not digits alone, is zero or stands twice; a pair of other than two
// numbers. Refused, with report 64 (conversion): a number whose characters may stand in one but
// not where they stand (1-2-3, 1E5+, 1e.), a number beyond the single-precision range, and a
// quoted text. The file ending before the list is complete is report 24.
#include "records/number_list_reader.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "common/ascii_classes.hpp"
#include "common/fast_paths.hpp"
#include "common/number_text.hpp"
#include "common/short_decimal.hpp"
#include "records/input_location.hpp"

namespace refcif {
namespace {

constexpr int END_OF_RECORD = RecordReader::END_OF_RECORD;

// Significant digits kept of a number. Correct rounding to double never needs more than 768;
// the digits dropped beyond these only matter as "some were not zero".
constexpr std::size_t MAX_KEPT_DIGITS = 800;
// Exponents and digit counts saturate here, far beyond any finite result, so nothing overflows.
constexpr std::int64_t SCALE_LIMIT = 1'000'000'000'000'000;
// Repeat counts saturate here: a list never has that many targets.
constexpr std::uint64_t REPEAT_LIMIT = 1'000'000'000;

bool is_blank(int c) { return is_blank_or_tab(c); }
bool is_sign(int c) { return c == '+' || c == '-'; }
bool is_exponent_letter(int c) {
  return c == 'E' || c == 'D' || c == 'Q' || c == 'e' || c == 'd' || c == 'q';
}
bool is_truth_letter(int c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }
bool ends_word(int c) {
  return is_blank(c) || c == ',' || c == '/' || c == ')' || c == END_OF_RECORD;
}
bool ends_number(int c) { return ends_word(c) || c == '*'; }

enum class Conversion { done, bad_form, out_of_range };

// One number token, fed a character at a time. Characters that may not stand in a number are
// refused at once; a misplaced character only marks the form as broken, so that a refused
// character later in the same token still decides the failure.
class NumberScan {
 public:
  void reset();

  // False for a character that may not stand in a number at this point.
  bool feed(int c);
  Conversion convert(float& value) const;
  // The token as a repeat count: one or more digits and nothing else. 0 when it is not one.
  std::uint64_t repeat_count() const {
    return part_ == Part::whole && length_ == whole_digits_ ? whole_ : 0;
  }

 private:
  // Where the scan stands in the number's form; `broken` once a character stood out of it.
  enum class Part { start, sign, whole, fraction, letter, exponent_sign, exponent_digits, broken };

  void add_mantissa_digit(int c);

  Part part_ = Part::start;
  int mantissa_sign_ = 1;
  int exponent_sign_ = 1;
  // Points and exponent letters so far: a second of either may not stand in a number.
  int points_ = 0;
  int letters_ = 0;
  std::size_t length_ = 0;        // characters fed
  std::size_t whole_digits_ = 0;  // digits before the point
  std::size_t mantissa_digits_ = 0;
  std::uint64_t whole_ = 0;  // the digits before the point as a number, for a repeat count
  std::int64_t exponent_ = 0;
  std::int64_t scale_ = 0;  // the power of ten that applies to the kept digits
  // The significant digits, and after MAX_KEPT_DIGITS a 1 when a digit dropped was not zero.
  std::size_t kept_ = 0;
  char digits_[MAX_KEPT_DIGITS + 1];
};

void NumberScan::reset() {
  part_ = Part::start;
  mantissa_sign_ = exponent_sign_ = 1;
  points_ = letters_ = 0;
  length_ = whole_digits_ = mantissa_digits_ = kept_ = 0;
  whole_ = 0;
  exponent_ = scale_ = 0;
}

bool NumberScan::feed(int c) {
  ++length_;
  if (is_digit(c)) {
    switch (part_) {
      case Part::start:
      case Part::sign:
      case Part::whole:
        part_ = Part::whole;
        ++whole_digits_;
        add_mantissa_digit(c);
        break;
      case Part::fraction: add_mantissa_digit(c); break;
      case Part::letter:
      case Part::exponent_sign:
      case Part::exponent_digits:
        part_ = Part::exponent_digits;
        exponent_ = exponent_ >= SCALE_LIMIT / 10 ? SCALE_LIMIT : exponent_ * 10 + (c - '0');
        break;
      case Part::broken: break;
    }
    return true;
  }
  if (c == '.') {
    if (points_++ > 0) return false;
    const bool in_mantissa = part_ == Part::start || part_ == Part::sign || part_ == Part::whole;
    part_ = in_mantissa ? Part::fraction : Part::broken;
    return true;
  }
  if (is_exponent_letter(c)) {
    if (letters_++ > 0 || part_ == Part::start) return false;
    const bool after_mantissa =
        part_ == Part::sign || part_ == Part::whole || part_ == Part::fraction;
    part_ = after_mantissa ? Part::letter : Part::broken;
    return true;
  }
  if (is_sign(c)) {
    switch (part_) {
      case Part::start:
        mantissa_sign_ = c == '-' ? -1 : 1;
        part_ = Part::sign;
        break;
      // A sign straight after the mantissa starts an exponent without a letter: 1.5+2.
      case Part::sign:
      case Part::whole:
      case Part::fraction:
      case Part::letter:
        exponent_sign_ = c == '-' ? -1 : 1;
        part_ = Part::exponent_sign;
        break;
      default: part_ = Part::broken; break;
    }
    return true;
  }
  return false;
}

void NumberScan::add_mantissa_digit(int c) {
  ++mantissa_digits_;
  const bool fraction = part_ == Part::fraction;
  if (!fraction) whole_ = whole_ >= REPEAT_LIMIT ? REPEAT_LIMIT : whole_ * 10 + (c - '0');
  if (kept_ == 0 && c == '0') {
    // A leading zero is not significant; after the point it still moves the others down.
    if (fraction && scale_ > -SCALE_LIMIT) --scale_;
    return;
  }
  if (kept_ < MAX_KEPT_DIGITS) {
    digits_[kept_++] = static_cast<char>(c);
    if (fraction) --scale_;
    return;
  }
  if (kept_ == MAX_KEPT_DIGITS && c != '0') {
    // Stands for every digit dropped: one more digit, 1, with the scale moved to make room.
    digits_[kept_++] = '1';
    --scale_;
  }
  if (!fraction && scale_ < SCALE_LIMIT) ++scale_;
}

Conversion NumberScan::convert(float& value) const {
  if (part_ == Part::broken) return Conversion::bad_form;
  if (mantissa_digits_ == 0) {
    value = 0.0f;  // a lone sign or point, perhaps with an exponent
    return Conversion::done;
  }
  const bool negative = mantissa_sign_ < 0;
  const float zero = negative ? -0.0f : 0.0f;
  if (kept_ == 0) {
    value = zero;
    return Conversion::done;
  }
  // value = digits * 10^power, and it lies in [10^(order-1), 10^order).
  const std::int64_t power = scale_ + exponent_sign_ * exponent_;
  const std::int64_t order = static_cast<std::int64_t>(kept_) + power;
  // Safe margins, so that the double conversion below neither overflows nor underflows: from
  // 10^40 on a value is beyond FLT_MAX (3.4e38) whatever the rounding, and below 10^-50 it is
  // below half the smallest subnormal float (2^-150, 7e-46) and rounds to zero.
  if (order > 40) return Conversion::out_of_range;
  if (order < -50) {
    value = zero;
    return Conversion::done;
  }

  double number = 0.0;
  if (kept_ <= SHORT_DECIMAL_MAX_DIGITS && power >= -EXACT_MAX_POWER && power <= EXACT_MAX_POWER) {
    // The digits and the power of ten are both exact doubles, so one multiplication or division
    // rounds the value correctly: the double the general conversion below gives.
    std::uint64_t digits = 0;
    scan_digits(digits_, digits_ + kept_, digits);
    number = exact_decimal_value(digits, static_cast<int>(power));
    if (negative) number = -number;
  } else {
    char text[1 + MAX_KEPT_DIGITS + 1 + 2 + 24];
    char* out = text;
    if (negative) *out++ = '-';
    for (std::size_t i = 0; i < kept_; ++i) *out++ = digits_[i];
    *out++ = 'e';
    out = std::to_chars(out, text + sizeof text, power).ptr;
    const std::from_chars_result parsed = std::from_chars(text, out, number);
    if (parsed.ec != std::errc{} || parsed.ptr != out) return Conversion::out_of_range;
  }

  const double magnitude = number < 0 ? -number : number;
  if (magnitude >= FLOAT_OVERFLOW) return Conversion::out_of_range;
  if (magnitude > FLT_MAX) {
    value = number < 0 ? -FLT_MAX : FLT_MAX;
  } else {
    value = static_cast<float>(number);
  }
  return Conversion::done;
}

// What an item gives the targets it deals with.
enum class ListItemKind { number, truth_value, null, end_of_list };

struct ListItem {
  ListItemKind kind = ListItemKind::null;
  float value = 0.0f;
  InputLocation where;
  ItemText text;
};

ListItem end_of_list() { return ListItem{ListItemKind::end_of_list, 0.0f, {}, {}}; }

enum class Seen { nothing, value, comma };

// What `peek` gives once the read has failed: it ends every scan and every item.
constexpr int STOPPED = -3;
static_assert(STOPPED != END_OF_RECORD && STOPPED != RecordReader::READ_FAILED);

// The end of the text shown for a refused item: unlike a number, it runs past ")", so that
// "5.6402(3)" is shown whole.
bool ends_item_text(int c) { return c < 0 || is_blank(c) || c == ',' || c == '/'; }

// The first bytes of an item, and its length. A pair may go on over record ends: each shows
// as one blank, whichever line end the file has.
ItemText item_text(std::string_view bytes) {
  ItemText text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.add(bytes[i] == '\n' ? ' ' : bytes[i]);
  }
  return text;
}

// The state of one read_list call. The first failure is kept, and from then on `peek` gives
// STOPPED, so that every scan and item ends and the read returns.
class ListRead {
 public:
  ListRead(TextUnit& unit, RecordReader& records, OnFailure on_failure)
      : unit_(unit), records_(records), on_failure_(on_failure) {}

  void start() { next_record(); }
  // The common list, read in one step: its first record lies whole in the reader's buffer and
  // holds, between blanks and tabs, plain numbers (as read_plain_number reads them) for every
  // target. True with the targets filled and the last number consumed; false, with nothing
  // consumed, for any other list, whose record `begun` tells whether it has been begun.
  bool read_plain_line(std::span<ListTarget> targets, bool& begun);
  // The failure, or what was left unread after a complete list; then the rest of the record
  // is skipped.
  void finish(bool complete, ListOutcome& outcome);

  // The item for the next target, taking a pending repetition first.
  ListItem next_item();

 private:
  bool failed() const { return failure_ != ListFailure::none; }
  void fail(ListFailure failure);
  ListItem failed_item(ListFailure failure) {
    fail(failure);
    return end_of_list();
  }
  int peek() {
    if (failed()) return STOPPED;
    const int c = records_.peek();
    if (c != RecordReader::READ_FAILED) return c;
    fail(ListFailure::read_refused);
    return STOPPED;
  }
  void advance() { records_.get(); }
  void next_record();
  // Skips blanks, tabs and record ends, and returns the character found without consuming it.
  int move_on();
  // Where the next item begins: its first character is the next byte.
  void begin_item() {
    item_at_ = next_byte_location(records_);
    item_start_ = records_.position();
  }
  // The item read so far, from its first character. The reader's buffer keeps LOOKBACK bytes
  // behind the position, so only an item longer than that can have lost its first bytes.
  std::string_view item_so_far() const { return records_.consumed_since(item_start_); }
  ListItem item(ListItemKind kind, float value = 0.0f) const {
    return ListItem{kind, value, item_at_, {}};
  }
  void note_unread(ListOutcome& outcome);

  ListItem read_item(bool repeated);
  ListItem read_truth_value();
  float read_pair();
  // Scans a number token up to its end, which is left unread; fails on a refused character.
  void scan_number();
  // The common number, read straight from the record when it lies there whole: a sign, at most
  // 15 digits with one point among them or after them, and an end that is no "*". False, with
  // nothing read, for any other.
  bool read_plain_number(float& value);
  float converted();

  TextUnit& unit_;
  RecordReader& records_;
  OnFailure on_failure_;
  Seen seen_ = Seen::nothing;
  std::uint64_t pending_ = 0;
  ListItem repeated_;
  NumberScan scan_;
  InputLocation item_at_;
  std::uint64_t item_start_ = 0;
  ListFailure failure_ = ListFailure::none;
  InputLocation failure_at_;
  ItemText refused_;
};

void ListRead::fail(ListFailure failure) {
  if (failed()) return;
  if (failure == ListFailure::end_of_file || failure == ListFailure::read_refused) {
    failure_at_ = line_reached(records_);
  } else {
    // The refused item is shown to the end of its word.
    while (!ends_item_text(records_.peek())) records_.get();
    failure_at_ = item_at_;
    refused_ = item_text(item_so_far());
  }
  failure_ = failure;
  if (on_failure_ == OnFailure::end_run) fatal_report(report_of(failure), unit_);
}

bool ListRead::read_plain_line(std::span<ListTarget> targets, bool& begun) {
  std::string_view line;
  begun = records_.begin_held_record(RecordReader::BUFFER_SIZE, line);
  if (!begun) return false;
  const char* const first = line.data();
  const char* const end = first + line.size();
  const char* p = first;
  for (ListTarget& target : targets) {
    while (p != end && is_blank(static_cast<unsigned char>(*p))) ++p;
    if (p == end) return false;
    const ShortDecimalScan decimal = scan_short_decimal(p, end, FractionScan::bytes);
    if (!decimal.read ||
        (decimal.end != end && !is_blank(static_cast<unsigned char>(*decimal.end))))
      return false;
    target.value = static_cast<float>(decimal.value);
    target.filled = Filled::number;
    target.item = {records_.line(), static_cast<std::uint64_t>(p - first) + 1};
    target.text = {};
    p = decimal.end;
  }
  records_.consume_held(static_cast<std::size_t>(p - first));
  seen_ = Seen::value;
  return true;
}

void ListRead::next_record() {
  if (failed()) return;
  switch (records_.begin_record()) {
    case RecordStart::record: return;
    case RecordStart::end_of_file: fail(ListFailure::end_of_file); return;
    case RecordStart::failed: fail(ListFailure::read_refused); return;
  }
}

int ListRead::move_on() {
  for (;;) {
    const int c = peek();
    if (is_blank(c)) {
      advance();
    } else if (c == END_OF_RECORD) {
      next_record();
    } else {
      return c;
    }
  }
}

ListItem ListRead::next_item() {
  if (pending_ > 0) {
    --pending_;
    return repeated_;
  }
  for (;;) {
    const int c = move_on();
    if (c == STOPPED) return end_of_list();
    begin_item();
    if (c != ',') break;
    advance();
    // A comma right after a value only separates it from the next one.
    const bool separator = seen_ == Seen::value;
    seen_ = Seen::comma;
    if (!separator) return item(ListItemKind::null);
  }
  return read_item(false);
}

// The item that begins at the reader's position, which holds neither a blank nor a comma.
// `repeated` is set for the item right after a repeat count.
ListItem ListRead::read_item(bool repeated) {
  const int c = peek();
  switch (c) {
    case STOPPED:
    case '/': return item(ListItemKind::end_of_list);
    case '\'':
    case '"': return failed_item(ListFailure::quoted_text);
    case ')':
    case '*': return failed_item(ListFailure::syntax);
    case '(': {
      seen_ = Seen::value;
      const float first = read_pair();
      return failed() ? end_of_list() : item(ListItemKind::number, first);
    }
    default: break;
  }
  if (is_truth_letter(c)) return read_truth_value();
  if (float value = 0.0f; (is_digit(c) || is_sign(c)) && read_plain_number(value)) {
    seen_ = Seen::value;
    return item(ListItemKind::number, value);
  }
  if (c == '.') {
    advance();
    if (is_truth_letter(peek())) return read_truth_value();
    scan_.reset();
    scan_.feed('.');
  } else {
    scan_.reset();
  }
  scan_number();
  if (failed()) return end_of_list();
  if (peek() != '*') {
    seen_ = Seen::value;
    const float value = converted();
    return failed() ? end_of_list() : item(ListItemKind::number, value);
  }

  // A repeat count: r*value or r* for r null values. One count per item.
  const std::uint64_t count = repeated ? 0 : scan_.repeat_count();
  if (count == 0) return failed_item(ListFailure::syntax);
  advance();
  seen_ = Seen::value;
  const int after = peek();
  ListItem repeated_item = item(ListItemKind::null);
  if (is_blank(after) || after == ',' || after == END_OF_RECORD) {
    if (after != END_OF_RECORD) advance();
    if (after == ',') seen_ = Seen::comma;
    repeated_item = item(ListItemKind::null);
  } else {
    repeated_item = read_item(true);
    if (repeated_item.kind == ListItemKind::end_of_list) return repeated_item;
  }
  pending_ = count - 1;
  repeated_ = repeated_item;
  return repeated_item;
}

bool ListRead::read_plain_number(float& value) {
  bool held = false;
  const std::string_view rest = records_.held_text(RecordReader::BUFFER_SIZE, held);
  if (!held) return false;
  const char* const end = rest.data() + rest.size();
  const ShortDecimalScan decimal = scan_short_decimal(rest.data(), end, FractionScan::bytes);
  if (!decimal.read) return false;
  if (decimal.end != end &&
      (!ends_number(static_cast<unsigned char>(*decimal.end)) || *decimal.end == '*'))
    return false;
  // The value NumberScan::convert gives: the double of the general conversion, then the float.
  value = static_cast<float>(decimal.value);
  records_.consume_held(static_cast<std::size_t>(decimal.end - rest.data()));
  return true;
}

void ListRead::scan_number() {
  for (int c = peek(); !ends_number(c); c = peek()) {
    if (!scan_.feed(c)) {
      fail(ListFailure::syntax);
      return;
    }
    advance();
  }
}

float ListRead::converted() {
  float value = 0.0f;
  switch (scan_.convert(value)) {
    case Conversion::done: break;
    case Conversion::bad_form: fail(ListFailure::form); break;
    case Conversion::out_of_range: fail(ListFailure::range); break;
  }
  return value;
}

// The word runs to its end; only its letter counts, so T, .TRUE. and Tuesday are all true.
ListItem ListRead::read_truth_value() {
  seen_ = Seen::value;
  const int letter = peek();
  while (!ends_word(peek())) advance();
  // Inherited: true is stored as -1.0, a logical true (every bit set, the integer -1) put into a
  // real; files read before must give the same cells, so it stays.
  ListItem truth = item(ListItemKind::truth_value, letter == 'T' || letter == 't' ? -1.0f : 0.0f);
  truth.text = item_text(item_so_far());
  return truth;
}

// (first, second): the target takes the first number; the second must be a number as well.
// Blanks and record ends may stand around either number.
float ListRead::read_pair() {
  advance();
  float first = 0.0f;
  for (int part = 0; part < 2; ++part) {
    if (ends_number(move_on())) {
      fail(ListFailure::syntax);
      return first;
    }
    scan_.reset();
    scan_number();
    const float value = failed() ? 0.0f : converted();
    if (part == 0) first = value;
    if (move_on() != (part == 0 ? ',' : ')')) {
      fail(ListFailure::syntax);
      return first;
    }
    advance();
  }
  return first;
}

void ListRead::note_unread(ListOutcome& outcome) {
  const auto skip_blanks = [&] {
    int c = records_.peek();
    for (; is_blank(c); c = records_.peek()) records_.get();
    return c;
  };
  int c = skip_blanks();
  if (c == ',' && seen_ == Seen::value) {
    records_.get();
    c = skip_blanks();
  }
  if (c < 0 || c == '/') return;
  outcome.unread = next_byte_location(records_);
  // To the end of the record, without its trailing blanks.
  std::size_t shown = 0;
  for (c = records_.get(); c >= 0; c = records_.get()) {
    outcome.unread_text.add(static_cast<char>(c));
    if (!is_blank(c)) shown = outcome.unread_text.length;
  }
  outcome.unread_text.length = shown;
}

void ListRead::finish(bool complete, ListOutcome& outcome) {
  outcome.failure = failure_;
  if (failed()) {
    outcome.where = failure_at_;
    outcome.refused = refused_;
  } else if (complete) {
    note_unread(outcome);
  }
  records_.skip_record();
}

}  // namespace

IoError report_of(ListFailure failure) {
  switch (failure) {
    case ListFailure::syntax: return IoError::list_syntax;
    case ListFailure::form:
    case ListFailure::range:
    case ListFailure::quoted_text: return IoError::input_conversion;
    case ListFailure::end_of_file: return IoError::end_of_file;
    case ListFailure::none:
    case ListFailure::read_refused: break;
  }
  return IoError::read_failure;
}

ListOutcome read_list(TextUnit& unit, std::span<ListTarget> targets, OnFailure on_failure) {
  ListRead read(unit, *input_records(unit, OnFailure::end_run), on_failure);
  std::size_t dealt = 0;
  // Nearly every cell line is six plain numbers on one line: read in one step, 10 % fewer
  // instructions in a run of the real structures with -B (bench/README.md, "What each fast
  // path buys").
  bool begun = false;
  if (fast_paths() && !targets.empty() && read.read_plain_line(targets, begun)) {
    dealt = targets.size();
  } else if (!begun) {
    read.start();
  }
  ListItem item;
  while (dealt < targets.size()) {
    item = read.next_item();
    if (item.kind == ListItemKind::end_of_list) break;
    ListTarget& target = targets[dealt++];
    target.item = item.where;
    target.text = item.text;
    target.filled = item.kind == ListItemKind::number        ? Filled::number
                    : item.kind == ListItemKind::truth_value ? Filled::truth_value
                                                             : Filled::kept;
    if (target.filled != Filled::kept) target.value = item.value;
  }
  // The targets the list did not reach keep their values; their item is the slash or failure.
  for (std::size_t i = dealt; i < targets.size(); ++i) {
    targets[i].filled = Filled::kept;
    targets[i].item = item.where;
    targets[i].text = item.text;
  }
  ListOutcome outcome;
  read.finish(dealt == targets.size(), outcome);
  return outcome;
}

void read_list(TextUnit& unit, std::span<float> targets) {
  ListRead read(unit, *input_records(unit, OnFailure::end_run), OnFailure::end_run);
  read.start();
  for (float& target : targets) {
    const ListItem item = read.next_item();
    if (item.kind == ListItemKind::end_of_list) break;
    if (item.kind != ListItemKind::null) target = item.value;
  }
  ListOutcome ignored;
  read.finish(false, ignored);
}

}  // namespace refcif
