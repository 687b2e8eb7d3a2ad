// The ASCII letters that stand for a Latin letter beyond ASCII in a file name: the letters of
// Latin-1 and Latin Extended-A folded to their base letters (A ring to A, u umlaut to u, sharp s
// to ss), so that a title such as "Åkermanite" names its file "Akermanite".
#pragma once

#include <string_view>

namespace refcif {

// The ASCII letters of `code_point`, one or two; empty for a code point that is no letter of
// U+00C0 to U+017F (among them the times and division signs).
std::string_view ascii_letters_of(char32_t code_point);

}  // namespace refcif
