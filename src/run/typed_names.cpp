#include "run/typed_names.hpp"

#include "common/ascii_classes.hpp"
#include "records/text_unit.hpp"

namespace refcif {

bool answer_keeps_file(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of(" \t");
  return first != std::string_view::npos && (answer[first] == 'N' || answer[first] == 'n');
}

std::string_view without_quotes(std::string_view name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name.remove_prefix(1);
    name.remove_suffix(1);
  }
  return name;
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

std::string_view input_suffix(std::string_view name, std::string_view base) {
  return base.size() < name.size() ? name.substr(base.size()) : ".ref";
}

}  // namespace refcif
