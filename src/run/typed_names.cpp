#include "run/typed_names.hpp"

#include "common/ascii_classes.hpp"
#include "records/text_unit.hpp"

namespace refcif {

bool answer_keeps_file(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of(" \t");
  return first != std::string_view::npos && (answer[first] == 'N' || answer[first] == 'n');
}

std::string typed_name(std::string_view name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
      name.back() == name.front()) {
    return std::string(name.substr(1, name.size() - 2));
  }
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == ' ') continue;
    out += name[i];
  }
  return out;
}

std::string_view input_base_name(std::string_view name, bool lower_case_always) {
  constexpr std::string_view SUFFIX = ".ref";
  if (name.size() <= SUFFIX.size()) return name;
  const std::string_view end = name.substr(name.size() - SUFFIX.size());
  if (!begins_with_ignoring_case(end, SUFFIX)) return name;
  if ((lower_case_always && end == SUFFIX) || file_exists(name)) {
    name.remove_suffix(SUFFIX.size());
  }
  return name;
}

std::string missing_input_line(std::string_view base, std::string_view suffix,
                               std::string_view input_path) {
  constexpr std::string_view SUFFIX = ".ref";
  if (base.size() <= SUFFIX.size() || suffix.size() > input_path.size() ||
      !begins_with_ignoring_case(base.substr(base.size() - SUFFIX.size()), SUFFIX) ||
      file_exists(base) || file_exists(input_path)) {
    return {};
  }
  std::string line = "refcif: neither ";
  line += input_path.substr(0, input_path.size() - suffix.size());
  line += " nor ";
  line += input_path;
  line += " exists";
  return line;
}

std::string_view input_suffix(std::string_view name, std::string_view base) {
  return base.size() < name.size() ? name.substr(base.size()) : ".ref";
}

}  // namespace refcif
