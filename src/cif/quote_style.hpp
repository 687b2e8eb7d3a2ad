// How a value stands on a quoted CIF line: between apostrophes, between double quotes, or in a
// text field. A CIF quoted value ends at its delimiter followed by white space (and, for gemmi, by
// "#"), so a value holding such a pair needs the other delimiter or a text field.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/ascii_classes.hpp"

namespace refcif {

enum class QuoteStyle { apostrophes, double_quotes, text_field };

// Whether `delimiter` followed by a blank, a tab or "#" stands anywhere in `value`: gemmi ends a
// quoted value at its delimiter followed by "#" too, and takes the rest of the line for a comment.
constexpr bool holds_closing_pair(std::string_view value, char delimiter) {
  for (std::size_t i = 0; i + 1 < value.size(); ++i) {
    if (value[i] == delimiter && (is_blank_or_tab(value[i + 1]) || value[i + 1] == '#'))
      return true;
  }
  return false;
}

// The style for a value, trailing blanks already removed: the first delimiter that cannot close
// it early.
constexpr QuoteStyle quote_style(std::string_view value) {
  if (!holds_closing_pair(value, '\'')) return QuoteStyle::apostrophes;
  if (!holds_closing_pair(value, '"')) return QuoteStyle::double_quotes;
  return QuoteStyle::text_field;
}

// The delimiter of a quoted style, written before and after the value.
constexpr std::string_view delimiter_for(QuoteStyle style) {
  return style == QuoteStyle::double_quotes ? "\"" : "'";
}

}  // namespace refcif
