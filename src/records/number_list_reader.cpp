#include "records/number_list_reader.hpp"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <system_error>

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
// Doubles from this magnitude on round to infinity as floats (the tie above FLT_MAX goes up).
constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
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
// refused at once; a misplaced character only marks the form as bad, so that a refused
// character later in the same token still decides the failure.
class NumberScan {
 public:
  void reset();

  // False for a character that may not stand in a number at this point.
  bool feed(int c);
  Conversion convert(float& value) const;
  // The token as a repeat count: one or more digits and nothing else. 0 when it is not one.
  std::uint64_t repeat_count() const { return only_digits_ && mantissa_digit_ ? whole_ : 0; }

 private:
  enum class Part { start, after_sign, mantissa, exponent_letter, exponent_sign, exponent_digits };

  void add_mantissa_digit(int c);

  Part part_ = Part::start;
  bool negative_ = false;
  bool seen_point_ = false;
  bool seen_letter_ = false;
  bool form_ok_ = true;
  bool only_digits_ = true;
  bool mantissa_digit_ = false;
  bool exponent_negative_ = false;
  bool sticky_ = false;  // a dropped digit was not zero
  std::int64_t exponent_ = 0;
  std::int64_t scale_ = 0;  // power of ten applying to the kept digits
  std::uint64_t whole_ = 0;
  std::size_t kept_ = 0;
  char digits_[MAX_KEPT_DIGITS];
};

void NumberScan::reset() {
  part_ = Part::start;
  negative_ = seen_point_ = seen_letter_ = mantissa_digit_ = exponent_negative_ = sticky_ = false;
  form_ok_ = only_digits_ = true;
  exponent_ = scale_ = 0;
  whole_ = 0;
  kept_ = 0;
}

bool NumberScan::feed(int c) {
  if (is_digit(c)) {
    switch (part_) {
      case Part::start:
      case Part::after_sign:
      case Part::mantissa:
        part_ = Part::mantissa;
        add_mantissa_digit(c);
        break;
      default:
        part_ = Part::exponent_digits;
        exponent_ = exponent_ >= SCALE_LIMIT / 10 ? SCALE_LIMIT : exponent_ * 10 + (c - '0');
        break;
    }
    return true;
  }
  if (c == '.') {
    if (seen_point_) return false;
    seen_point_ = true;
    only_digits_ = false;
    if (part_ == Part::start || part_ == Part::after_sign) {
      part_ = Part::mantissa;
    } else if (part_ != Part::mantissa) {
      form_ok_ = false;
    }
    return true;
  }
  if (is_exponent_letter(c)) {
    if (seen_letter_ || part_ == Part::start) return false;
    seen_letter_ = true;
    only_digits_ = false;
    if (part_ == Part::after_sign || part_ == Part::mantissa) {
      part_ = Part::exponent_letter;
    } else {
      form_ok_ = false;
    }
    return true;
  }
  if (is_sign(c)) {
    only_digits_ = false;
    switch (part_) {
      case Part::start:
        negative_ = c == '-';
        part_ = Part::after_sign;
        break;
      // A sign straight after the mantissa starts an exponent without a letter: 1.5+2.
      case Part::after_sign:
      case Part::mantissa:
      case Part::exponent_letter:
        exponent_negative_ = c == '-';
        part_ = Part::exponent_sign;
        break;
      default: form_ok_ = false; break;
    }
    return true;
  }
  return false;
}

void NumberScan::add_mantissa_digit(int c) {
  mantissa_digit_ = true;
  if (!seen_point_) whole_ = whole_ >= REPEAT_LIMIT ? REPEAT_LIMIT : whole_ * 10 + (c - '0');
  if (kept_ == 0 && c == '0') {
    // A leading zero is not significant; after the point it still moves the others down.
    if (seen_point_ && scale_ > -SCALE_LIMIT) --scale_;
    return;
  }
  if (kept_ < MAX_KEPT_DIGITS) {
    digits_[kept_++] = static_cast<char>(c);
    if (seen_point_) --scale_;
    return;
  }
  sticky_ = sticky_ || c != '0';
  if (!seen_point_ && scale_ < SCALE_LIMIT) ++scale_;
}

Conversion NumberScan::convert(float& value) const {
  if (!form_ok_) return Conversion::bad_form;
  if (!mantissa_digit_) {
    value = 0.0f;  // a lone sign or point, perhaps with an exponent
    return Conversion::done;
  }
  const float zero = negative_ ? -0.0f : 0.0f;
  if (kept_ == 0) {
    value = zero;
    return Conversion::done;
  }
  // value = digits * 10^power, the digits with a trailing 1 standing for the dropped ones.
  std::int64_t power = scale_ + (exponent_negative_ ? -exponent_ : exponent_);
  const std::int64_t count = static_cast<std::int64_t>(kept_) + (sticky_ ? 1 : 0);
  if (sticky_) --power;
  // The value lies in [10^(order-1), 10^order).
  const std::int64_t order = count + power;
  if (order > 40) return Conversion::out_of_range;
  if (order < -50) {
    value = zero;  // below half the smallest subnormal float
    return Conversion::done;
  }

  char text[1 + MAX_KEPT_DIGITS + 1 + 2 + 24];
  char* out = text;
  if (negative_) *out++ = '-';
  for (std::size_t i = 0; i < kept_; ++i) *out++ = digits_[i];
  if (sticky_) *out++ = '1';
  *out++ = 'e';
  out = std::to_chars(out, text + sizeof text, power).ptr;
  double number = 0.0;
  const std::from_chars_result parsed = std::from_chars(text, out, number);
  if (parsed.ec != std::errc{} || parsed.ptr != out) return Conversion::out_of_range;

  const double magnitude = number < 0 ? -number : number;
  if (magnitude >= FLOAT_OVERFLOW) return Conversion::out_of_range;
  if (magnitude > FLT_MAX) {
    value = number < 0 ? -FLT_MAX : FLT_MAX;
  } else {
    value = static_cast<float>(number);
  }
  return Conversion::done;
}

enum class ItemKind { value, null, end_of_list };

struct Item {
  ItemKind kind = ItemKind::null;
  float value = 0.0f;
};

enum class Seen { nothing, value, comma };

// The state of one read_list call.
class ListRead {
 public:
  ListRead(TextUnit& unit, RecordReader& records) : unit_(unit), records_(records) {}

  void start() { next_record(); }
  void finish() { records_.skip_record(); }

  // The item for the next target, taking a pending repetition first.
  Item next_item();

 private:
  [[noreturn]] void fail(IoError error) { fatal_report(error, unit_); }
  int peek() {
    const int c = records_.peek();
    if (c == RecordReader::READ_FAILED) fail(IoError::read_failure);
    return c;
  }
  void advance() { records_.get(); }
  void next_record();
  // Skips blanks, tabs and record ends, and returns the character found without consuming it.
  int move_on();

  Item read_item(bool repeated);
  float read_truth_value();
  float read_pair();
  // Scans a number token up to its end, which is left unread; fails on a refused character.
  void scan_number();
  float converted();

  TextUnit& unit_;
  RecordReader& records_;
  Seen seen_ = Seen::nothing;
  std::uint64_t pending_ = 0;
  Item repeated_;
  NumberScan scan_;
};

void ListRead::next_record() {
  switch (records_.begin_record()) {
    case RecordStart::record: return;
    case RecordStart::end_of_file: fail(IoError::end_of_file);
    case RecordStart::failed: fail(IoError::read_failure);
  }
  fail(IoError::read_failure);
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

Item ListRead::next_item() {
  if (pending_ > 0) {
    --pending_;
    return repeated_;
  }
  for (;;) {
    if (move_on() != ',') break;
    advance();
    // A comma right after a value only separates it from the next one.
    const bool separator = seen_ == Seen::value;
    seen_ = Seen::comma;
    if (!separator) return Item{ItemKind::null, 0.0f};
  }
  return read_item(false);
}

// The item that begins at the reader's position, which holds neither a blank nor a comma.
// `repeated` is set for the item right after a repeat count.
Item ListRead::read_item(bool repeated) {
  const int c = peek();
  switch (c) {
    case '/': return Item{ItemKind::end_of_list, 0.0f};
    case '\'':
    case '"': fail(IoError::input_conversion);
    case ')':
    case '*': fail(IoError::list_syntax);
    case '(': seen_ = Seen::value; return Item{ItemKind::value, read_pair()};
    default: break;
  }
  if (is_truth_letter(c)) {
    seen_ = Seen::value;
    return Item{ItemKind::value, read_truth_value()};
  }
  if (c == '.') {
    advance();
    if (is_truth_letter(peek())) {
      seen_ = Seen::value;
      return Item{ItemKind::value, read_truth_value()};
    }
    scan_.reset();
    scan_.feed('.');
  } else {
    scan_.reset();
  }
  scan_number();
  if (peek() != '*') {
    seen_ = Seen::value;
    return Item{ItemKind::value, converted()};
  }

  // A repeat count: r*value or r* for r null values. One count per item.
  const std::uint64_t count = repeated ? 0 : scan_.repeat_count();
  if (count == 0) fail(IoError::list_syntax);
  advance();
  seen_ = Seen::value;
  const int after = peek();
  Item item;
  if (is_blank(after) || after == ',' || after == END_OF_RECORD) {
    if (after != END_OF_RECORD) advance();
    if (after == ',') seen_ = Seen::comma;
  } else {
    item = read_item(true);
    if (item.kind == ItemKind::end_of_list) return item;
  }
  pending_ = count - 1;
  repeated_ = item;
  return item;
}

void ListRead::scan_number() {
  for (int c = peek(); !ends_number(c); c = peek()) {
    if (!scan_.feed(c)) fail(IoError::list_syntax);
    advance();
  }
}

float ListRead::converted() {
  float value = 0.0f;
  if (scan_.convert(value) != Conversion::done) fail(IoError::input_conversion);
  return value;
}

// The word runs to its end; only its letter counts, so T, .TRUE. and Tuesday are all true.
float ListRead::read_truth_value() {
  const int letter = peek();
  while (!ends_word(peek())) advance();
  return letter == 'T' || letter == 't' ? -1.0f : 0.0f;
}

// (first, second): the target takes the first number; the second must be a number as well.
// Blanks and record ends may stand around either number.
float ListRead::read_pair() {
  advance();
  float first = 0.0f;
  for (int part = 0; part < 2; ++part) {
    const int c = move_on();
    if (ends_number(c)) fail(IoError::list_syntax);
    scan_.reset();
    scan_number();
    const float value = converted();
    if (part == 0) first = value;
    if (move_on() != (part == 0 ? ',' : ')')) fail(IoError::list_syntax);
    advance();
  }
  return first;
}

}  // namespace

void read_list(TextUnit& unit, std::span<float> targets) {
  ListRead read(unit, *input_records(unit, OnFailure::end_run));
  read.start();
  for (float& target : targets) {
    const Item item = read.next_item();
    if (item.kind == ItemKind::end_of_list) break;
    if (item.kind == ItemKind::value) target = item.value;
  }
  read.finish();
}

}  // namespace refcif
