// What a user types at the console or on the command line, read as the user means it: the
// answer to the overwrite question, and a name with quotes around it or with the input's
// extension in any case.
#pragma once

#include <string_view>

namespace refcif {

// An answer whose first character that is not a blank or tab is N or n keeps the file ("no",
// " n", "nope"); every other answer, the empty one too, replaces it.
bool answer_keeps_file(std::string_view answer);

// The name without one pair of double quotes around it, as a dragged file is typed.
std::string_view without_quotes(std::string_view name);

// The base name that a NAME stands for: the name without ".ref" when that ends it in lower case
// and `lower_case_always`, or when it ends it in any case and the name is an existing file.
std::string_view input_base_name(std::string_view name, bool lower_case_always);

// The extension of the input that `name` names with the base name `base`: the one it ends with
// as typed (".REF"), or ".ref" when the base is the whole name.
std::string_view input_suffix(std::string_view name, std::string_view base);

}  // namespace refcif
