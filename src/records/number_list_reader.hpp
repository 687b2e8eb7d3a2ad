// Free-form reading of a list of numbers from the records of a text unit, with what the caller
// needs to say where: the place of each target's item, the refused item, the values left unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/text_builder.hpp"
#include "records/fatal_report.hpp"
#include "records/input_location.hpp"
#include "records/text_unit.hpp"

namespace refcif {

// The first characters of an item as it stands in the input; `length` counts all of them.
struct ItemText {
  static constexpr std::size_t CAPACITY = 40;
  TextBuilder<CAPACITY> first;
  std::size_t length = 0;

  void add(char c) {
    first.append(c);
    ++length;
  }
  std::string_view kept() const { return first.view().substr(0, length); }
};

// How a list read dealt with a target.
enum class Filled : std::uint8_t {
  kept,         // a null value, or the list ended before it: it holds what it held
  number,       // a number
  truth_value,  // T is -1.0, F is 0.0
};

struct ListTarget {
  float value = 0.0f;
  Filled filled = Filled::kept;
  InputLocation item;  // where the item that dealt with it begins
  ItemText text;       // that item
};

enum class ListFailure : std::uint8_t {
  none,
  syntax,        // 59: a character that may not stand where it stands
  form,          // 64: characters out of the form of a number
  range,         // 64: a number beyond the single-precision range
  quoted_text,   // 64: a quoted text, which cannot be a number
  end_of_file,   // 24: the file ends before the list is complete
  read_refused,  // 39: the system refuses a read
};

// The report a failure gets.
IoError report_of(ListFailure failure);

struct ListOutcome {
  ListFailure failure = ListFailure::none;
  // The refused item and its text; for the end of the file or a refused read, the line reached.
  InputLocation where;
  ItemText refused;
  // What stood on the line of the last target's item after it, besides blanks, one separating
  // comma and a slash that ends the list: values the list did not need. Line 0 when none.
  InputLocation unread;
  ItemText unread_text;
};

// Fills the targets in order from the next records of the unit. A target that receives no value
// (a null value, or a list ended by a slash) keeps what it held. The read starts at a fresh record
// and skips the rest of the record holding its last value. A failure ends the run with the fatal
// report for the unit, or with OnFailure::return_status is returned without one, the targets
// before it filled. (The unit's connection is no list failure: it ends the run either way.)
ListOutcome read_list(TextUnit& unit, std::span<ListTarget> targets, OnFailure on_failure);

// The same for plain values, ending the run on a failure.
void read_list(TextUnit& unit, std::span<float> targets);

}  // namespace refcif
