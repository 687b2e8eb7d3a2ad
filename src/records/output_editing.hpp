// Output editing: one item into one field of exactly `width` characters. A value that does not
// fit is measured first and written as a field of asterisks, never as a partial field.
#pragma once

#include <cstdint>
#include <string_view>

namespace refcif {

// Fw.d of a single-precision value: the exact binary value rounded half to even.
void edit_fixed(float value, int width, int decimals, char* field);
// The same field by way of the general decimal conversion, for any value and any decimals;
// edit_fixed takes a quicker path in integers where the value allows, with the same result.
void edit_fixed_by_conversion(float value, int width, int decimals, char* field);

// Whether edit_fixed writes the value as digits rather than as a field of asterisks; told
// without an edit where the value is far enough inside the field (a plain path with
// REFCIF_PLAIN_PATHS=1 edits every value).
bool fixed_fits(float value, int width, int decimals);

// Iw: at least one digit, a minus sign when negative, right-justified.
void edit_integer(std::int32_t value, int width, char* field);

// Aw: the first `width` characters of a longer item, or the item behind leading blanks.
void edit_text(std::string_view item, int width, char* field);

}  // namespace refcif
