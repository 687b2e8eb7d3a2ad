// The number list reader on an input file holding the fuzz input.
//
// First pass: one target. When the first record starts with a plain decimal number (the form
// strtod reads too), the value must be strtod's double rounded to single precision, and a
// double beyond the single-precision range must be a conversion failure.
// Second pass: lists of varying length read one after another until the run ends, as the cell
// reads of consecutive blocks do; targets only ever hold finite values.
// Third pass: the same lists read with their failures returned. Every list must give the same
// values and end with the same failure as in the second pass, write nothing, and place every
// item, refused item and unread value on a line of the file, at a column of it.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "fuzz_support.hpp"
#include "records/fatal_report.hpp"
#include "records/number_list_reader.hpp"
#include "records/text_unit.hpp"

namespace {

using namespace refcif;
using fuzz::check;

constexpr float UNTOUCHED = -12345.0f;
constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127;  // rounds to infinity as a float
constexpr std::size_t LIST_LENGTHS[] = {6, 1, 3, 7, 2};

std::string input_path;
TextUnit unit{25};

bool allowed_failure(std::uint32_t status) {
  return status == fatal_status(IoError::list_syntax) ||
         status == fatal_status(IoError::input_conversion) ||
         status == fatal_status(IoError::end_of_file);
}

// The status a list read ends the run with, or none when it returns.
std::optional<std::uint32_t> read(std::span<float> targets) {
  try {
    read_list(unit, targets);
  } catch (const RunEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(std::uint8_t c) { return c != 0 && std::strchr("EeDdQq", c) != nullptr; }
bool ends_plain_number(std::uint8_t c) { return c != 0 && std::strchr(" \t,/)", c) != nullptr; }

// The plain number at the start of the first record, spelled for strtod: an optional sign,
// digits with at most one point and at least one digit, an optional exponent letter (E, D or
// Q in either case) with an optional sign and digits; ended by a blank, tab, comma, slash,
// closing parenthesis or the record end. Empty when the record does not start that way.
std::string plain_number(const std::uint8_t* data, std::size_t size) {
  std::size_t end = 0;
  while (end < size && data[end] != '\n') ++end;
  if (end < size && end > 0 && data[end - 1] == '\r') --end;  // CR LF ends the record
  std::size_t i = 0;
  while (i < end && (data[i] == ' ' || data[i] == '\t')) ++i;
  std::string text;
  if (i < end && (data[i] == '+' || data[i] == '-')) text += static_cast<char>(data[i++]);
  bool digit = false;
  bool point = false;
  for (; i < end; ++i) {
    if (is_digit(data[i])) {
      digit = true;
    } else if (data[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    text += static_cast<char>(data[i]);
  }
  if (!digit) return {};
  if (i < end && is_exponent_letter(data[i])) {
    std::string exponent = "e";
    ++i;
    if (i < end && (data[i] == '+' || data[i] == '-')) exponent += static_cast<char>(data[i++]);
    bool exponent_digit = false;
    for (; i < end && is_digit(data[i]); ++i) {
      exponent += static_cast<char>(data[i]);
      exponent_digit = true;
    }
    if (exponent_digit) text += exponent;  // "7.2e" is 7.2
  }
  if (i < end && !ends_plain_number(data[i])) return {};
  return text;
}

void check_first_value(const std::uint8_t* data, std::size_t size) {
  connect(unit, input_path, ConnectMode::read);
  float target = UNTOUCHED;
  const std::optional<std::uint32_t> status = read({&target, 1});
  if (status) check(allowed_failure(*status), "a one-target read ended with an unexpected status");

  const std::string number = plain_number(data, size);
  if (number.empty()) return;
  const double expected = std::strtod(number.c_str(), nullptr);
  if (std::fabs(expected) >= FLOAT_OVERFLOW) {
    check(status == fatal_status(IoError::input_conversion),
          "a number beyond the single-precision range was not a conversion failure");
    return;
  }
  check(!status, "a plain number in range was not read");
  const double in_range =
      std::fabs(expected) > FLT_MAX ? std::copysign(double{FLT_MAX}, expected) : expected;
  const float rounded = static_cast<float>(in_range);
  check(std::memcmp(&rounded, &target, sizeof target) == 0,
        "a plain number was not read as strtod's double rounded to single precision");
}

void check_consecutive_lists(const std::uint8_t* data, std::size_t size) {
  connect(unit, input_path, ConnectMode::read);
  std::size_t records = 1;
  for (std::size_t i = 0; i < size; ++i) records += data[i] == '\n' ? 1 : 0;

  float targets[7];
  for (float& target : targets) target = UNTOUCHED;
  // Each read starts at a fresh record, so the run ends after at most one read per record.
  for (std::size_t call = 0; call <= records; ++call) {
    const std::size_t length = LIST_LENGTHS[call % std::size(LIST_LENGTHS)];
    const std::optional<std::uint32_t> status = read({targets, length});
    for (const float target : targets)
      check(std::isfinite(target), "a target holds a value that is not finite");
    if (status) {
      check(allowed_failure(*status), "a list read ended with an unexpected status");
      return;
    }
  }
  fuzz::fail("more list reads succeeded than the file has records");
}

void check_returned_failures(std::size_t records) {
  connect(unit, input_path, ConnectMode::read);
  TextUnit again{25};
  connect(again, input_path, ConnectMode::read);
  float plain[7];
  ListTarget targets[7];
  for (int i = 0; i < 7; ++i) plain[i] = targets[i].value = UNTOUCHED;
  for (std::size_t call = 0; call <= records; ++call) {
    const std::size_t length = LIST_LENGTHS[call % std::size(LIST_LENGTHS)];
    const std::optional<std::uint32_t> status = read({plain, length});
    const ListOutcome outcome = read_list(again, {targets, length}, OnFailure::return_status);
    for (std::size_t i = 0; i < length; ++i) {
      check(std::memcmp(&plain[i], &targets[i].value, sizeof plain[i]) == 0,
            "a returned failure left other values than a reported one");
    }
    if (outcome.failure == ListFailure::none) {
      check(!status, "a list failed when reported and not when returned");
      for (std::size_t i = 0; i < length; ++i) {
        check(targets[i].item.line >= 1 && targets[i].item.line <= records &&
                  targets[i].item.column >= 1,
              "a target's item stands on no line of the file");
      }
      if (outcome.unread.line != 0) {
        check(outcome.unread.line <= records && outcome.unread.column >= 1 &&
                  outcome.unread_text.length > 0,
              "values left unread stand nowhere");
      }
      continue;
    }
    check(status == fatal_status(report_of(outcome.failure)),
          "a returned failure is not the one reported");
    const bool item =
        outcome.failure != ListFailure::end_of_file && outcome.failure != ListFailure::read_refused;
    check(outcome.where.line <= records && (outcome.where.column >= 1) == item &&
              (outcome.refused.length > 0) == item,
          "a failure stands nowhere, or an end of the file at a column");
    break;
  }
  close(again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input_path = fuzz::scratch_file("cell.ref");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int free_descriptor = fuzz::lowest_free_descriptor();
  fuzz::write_file(input_path, data, size);
  check_first_value(data, size);
  check_consecutive_lists(data, size);
  std::size_t records = 1;
  for (std::size_t i = 0; i < size; ++i) records += data[i] == '\n' ? 1 : 0;
  check_returned_failures(records);
  close(unit);
  check(fuzz::lowest_free_descriptor() == free_descriptor,
        "a descriptor leaked or was closed twice");
  return 0;
}
