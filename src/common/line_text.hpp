// The two field lengths of an input block, each with one name and one type: every line the
// block reader takes whole is cut or blank-padded to one of them, and the writer takes the same
// types back.
#pragma once

#include <cstddef>

#include "common/fixed_text.hpp"

namespace refcif {

// A formula, space-group or atom line as read, and one line of a title in the output.
inline constexpr std::size_t LINE_LENGTH = 80;
// The title as read; it is written in lines of LINE_LENGTH characters.
inline constexpr std::size_t TITLE_LENGTH = 2000;

using LineText = FixedText<LINE_LENGTH>;
using TitleText = FixedText<TITLE_LENGTH>;

// What the next line of a block is: a line of text, a blank line, or none (the end of the input).
enum class LineOutcome { text, blank, end_of_input };

}  // namespace refcif
