#include "cli/option_environment.hpp"

#include <string_view>
#include <vector>

namespace refcif {

CommandLine parse_with_environment(std::span<const char* const> arguments, const char* value,
                                   std::string& words) {
  if (value == nullptr) return parse_command_line(arguments);
  // The words, each ended by a NUL in place of the blank after it; `words` is not changed again,
  // so the pointers into it last.
  words = value;
  std::vector<const char*> all;
  all.push_back(arguments.empty() ? "refcif" : arguments.front());
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == ' ' || words[i] == '\t') {
      words[i] = '\0';
    } else if (i == 0 || words[i - 1] == '\0') {
      all.push_back(words.data() + i);
    }
  }
  const std::string in_variable = std::string(" (in ") + OPTIONS_VARIABLE + ")";
  CommandLine own = parse_command_line(all);
  if (own.action == CommandAction::usage_error) {
    own.error += in_variable;
    return own;
  }
  // "--" says that NAMEs follow, which the variable may not hold: refused with none after it too.
  std::string_view not_option;
  for (std::size_t i = 1; i < all.size() && not_option.empty(); ++i) {
    if (std::string_view(all[i]) == "--") not_option = all[i];
  }
  if (!own.names.empty()) not_option = own.names.front();
  if (!not_option.empty()) {
    own.action = CommandAction::usage_error;
    own.error = "refcif: '" + std::string(not_option) + "' is no option: " + OPTIONS_VARIABLE +
                " holds options only, the NAMEs go on the command line";
    return own;
  }
  // The command line's own options win over the variable's.
  return parse_command_line(arguments, own);
}

}  // namespace refcif
