#include "records/output_names.hpp"

#include <charconv>

#include "common/ascii_classes.hpp"
#include "platform/platform.hpp"

namespace refcif {
namespace {

bool is_letter_or_digit(char c) { return is_letter(c) || is_digit(c); }

}  // namespace

std::string_view last_path_component(std::string_view path) {
  const std::size_t separator = path.find_last_of(platform::path_separators());
  return separator == path.npos ? path : path.substr(separator + 1);
}

std::string output_base(std::string_view base, std::string_view folder) {
  if (folder.empty()) return std::string(base);
  std::string joined(folder);
  if (platform::path_separators().find(joined.back()) == std::string_view::npos) joined += '/';
  joined += last_path_component(base);
  return joined;
}

OutputFiles output_files(std::string_view base, std::string_view folder, bool split) {
  OutputFiles files;
  files.cif = output_base(base, folder);
  files.err = files.cif + ".err";
  if (!split) files.cif += ".cif";
  return files;
}

std::string sanitized(std::string_view text, std::string_view kept, std::size_t limit) {
  std::string out;
  for (const char c : text) {
    if (out.size() == limit) break;
    out += is_letter_or_digit(c) || kept.find(c) != kept.npos ? c : '_';
  }
  return out;
}

std::string unique_name_base(std::string_view base) {
  return sanitized(last_path_component(base), "-._", UNIQUE_BASE_LIMIT);
}

std::string split_file_name(std::string_view folder, std::int64_t place, std::string_view title) {
  std::string part;
  bool in_run = false;  // of bytes that become one "_"
  for (const char c : title) {
    if (is_letter_or_digit(c) || c == '-' || c == '.') {
      if (in_run && !part.empty()) part += '_';
      in_run = false;
      part += c;
    } else {
      in_run = true;
    }
  }
  if (part.size() > SPLIT_TITLE_LIMIT) part.resize(SPLIT_TITLE_LIMIT);
  while (!part.empty() && part.back() == '_') part.pop_back();
  if (part.empty()) part = "untitled";
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, place).ptr;
  std::string name(folder);
  name += '/';
  for (auto size = static_cast<std::size_t>(end - digits); size < 6; ++size) name += '0';
  name.append(digits, end);
  name += '-';
  name += part;
  name += ".cif";
  return name;
}

}  // namespace refcif
