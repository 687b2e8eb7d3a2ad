#include "records/output_names.hpp"

#include <charconv>

#include "common/ascii_classes.hpp"
#include "common/text_decoder.hpp"
#include "common/utf8_text.hpp"
#include "common/windows_1252.hpp"
#include "platform/platform.hpp"
#include "records/latin_letters.hpp"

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
  // The title is read as its line was: UTF-8 when it is well-formed, else Windows-1252.
  const bool utf8 = choose_reading(title, true) == TextReading::utf8;
  std::string part;
  bool in_run = false;  // of characters that become one "_"
  const auto keep = [&](std::string_view kept) {
    if (in_run && !part.empty()) part += '_';
    in_run = false;
    part += kept;
  };
  for (std::size_t i = 0; i < title.size();) {
    const char c = title[i];
    if (is_letter_or_digit(c) || c == '-' || c == '.') {
      keep({&c, 1});
      ++i;
      continue;
    }
    char32_t code_point = U'\0';
    std::size_t length = 1;
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t sequence = utf8 ? well_formed_length(title.substr(i)) : 0;
      if (sequence > 1) {
        code_point = utf8_code_point(title.data() + i, sequence);
        length = sequence;
      } else {
        code_point = windows_1252_code_point(static_cast<unsigned char>(c));
      }
    }
    if (const std::string_view letters = ascii_letters_of(code_point); !letters.empty()) {
      keep(letters);
    } else {
      in_run = true;
    }
    i += length;
  }
  // Cut after a whole word where one ends within the limit: at the "_" before the word that
  // would be cut. A single word longer than the limit is cut at it.
  if (part.size() > SPLIT_TITLE_LIMIT) {
    const std::size_t gap =
        part[SPLIT_TITLE_LIMIT] == '_' ? SPLIT_TITLE_LIMIT : part.rfind('_', SPLIT_TITLE_LIMIT - 1);
    part.resize(gap == std::string::npos || gap == 0 ? SPLIT_TITLE_LIMIT : gap);
  }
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
