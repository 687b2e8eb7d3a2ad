// Cutting texts that may hold UTF-8 without splitting a character. Titles such as "Ångström"
// are common; a character split across two lines, or cut in half at the end of a field, leaves
// bytes that CIF readers refuse. Bytes that are not well-formed UTF-8 are taken as they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif {

// The largest position at or before `end` that does not fall inside a well-formed multi-byte
// character of `text`. A character that the end of `text` cuts short counts as split.
std::size_t utf8_safe_end(std::string_view text, std::size_t end);

}  // namespace refcif
