// What a user types at the console or on the command line, read as the user means it: the
// answer to the overwrite question, and a name with quotes around it, with escaped blanks, or
// with the input's extension in any case.
#pragma once

#include <string>
#include <string_view>

namespace refcif {

// An answer whose first character that is not a blank or tab is N or n keeps the file ("no",
// " n", "nope"); every other answer, the empty one too, replaces it.
bool answer_keeps_file(std::string_view answer);

// The name as a file dropped on a console or terminal types it, read as the file's name: without
// one pair of double or single quotes around it ("C:\data\a b", '/data/a b'), or else with each
// blank escaped by a backslash (/data/a\ b) as a blank.
std::string typed_name(std::string_view name);

// The base name that a NAME stands for: the name without ".ref" when that ends it in lower case
// and `lower_case_always`, or when it ends it in any case and the name is an existing file.
std::string_view input_base_name(std::string_view name, bool lower_case_always);

// After the report that the input `input_path` (the full path of the base name `base` followed by
// `suffix`) is missing: when `base` ends in ".ref" in any case ("x.ref" typed for a file that is
// not there, so looked for as x.ref.ref) and no file has either name, the line that says so
// ("refcif: neither /d/x.ref nor /d/x.ref.ref exists"); else empty.
std::string missing_input_line(std::string_view base, std::string_view suffix,
                               std::string_view input_path);

// The extension of the input that `name` names with the base name `base`: the one it ends with
// as typed (".REF"), or ".ref" when the base is the whole name.
std::string_view input_suffix(std::string_view name, std::string_view base);

}  // namespace refcif
