#include "harness/scenario.hpp"

#include <algorithm>

namespace refcif::fuzz {

std::string expand_runs(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  std::size_t grown = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t count = i + 3 < size ? std::size_t{data[i + 2]} * 128 : 0;
    if (data[i] == RUN_MARK[0] && count > 0 && data[i + 1] == RUN_MARK[1] &&
        grown + count <= EXPANSION_LIMIT) {
      bytes.append(count, static_cast<char>(data[i + 3]));
      grown += count;
      i += 3;
    } else {
      bytes += static_cast<char>(data[i]);
    }
  }
  return bytes;
}

Scenario read_scenario(const std::uint8_t* data, std::size_t size) {
  std::uint8_t block[OPTION_BLOCK_SIZE] = {};
  std::copy(data, data + std::min(size, OPTION_BLOCK_SIZE), block);
  const auto bit = [&](int byte, int n) { return (block[byte] >> n & 1) != 0; };
  Scenario s;
  s.quiet = bit(0, 0);
  s.keep_going = bit(0, 1);
  s.ascii = bit(0, 2);
  s.explicit_symmetry = bit(0, 3);
  s.buffered = bit(0, 4);
  s.unique_names = bit(0, 5);
  s.table = bit(0, 6);
  s.system_files = bit(1, 5);
  s.split = bit(0, 7) && s.system_files;
  const int existing = block[1] & 3;
  s.existing = existing == 1 ? Existing::replace : existing == 2 ? Existing::keep : Existing::ask;
  const int displacement = block[1] >> 2 & 3;
  s.displacement = displacement == 1 ? 'U' : displacement == 2 ? 'B' : '\0';
  s.output_dir = bit(1, 4);
  s.stale_outputs = bit(1, 6);
  s.dumb_terminal = bit(1, 7);
  s.input_terminal = bit(2, 0);
  s.output_terminal = bit(2, 1);
  s.error_terminal = bit(2, 2);
  s.names = block[2] >> 3 & 3;
  s.repeated_name = bit(2, 5) && s.names > 1;
  s.fort_variables = bit(2, 6) || s.system_files;
  s.missing_input = bit(2, 7);
  s.placement = block[3];
  s.long_names = bit(4, 0);
  s.bundled = bit(4, 1);
  s.values_with_equals = bit(4, 2);
  s.values_attached = bit(4, 3);
  s.double_dash = bit(4, 4);
  s.answers = block[5];
  s.typed = static_cast<Typed>(block[6] & 7);
  s.option_text_in_variable = bit(6, 3);
  s.table_refused = bit(6, 4) && s.system_files && s.table;
  s.output_dir_missing = bit(6, 5) && s.output_dir;
  s.utf8 = bit(6, 6);
  s.other_quoting = bit(6, 7);
  s.name_spellings = block[7];

  std::size_t at = std::min(size, OPTION_BLOCK_SIZE);
  const std::size_t text_length = std::min<std::size_t>(block[4] >> 5, size - at);
  s.option_text.assign(reinterpret_cast<const char*>(data + at), text_length);
  at += text_length;

  const std::string body = expand_runs(data + at, size - at);
  const std::size_t inputs = s.names > 1 ? static_cast<std::size_t>(s.names) : 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inputs; ++i) {
    const std::size_t end =
        i + 1 == inputs ? body.size() : std::min(body.find('\0', start), body.size());
    s.inputs.push_back(start <= body.size() ? body.substr(start, end - start) : std::string());
    start = std::min(end + 1, body.size() + 1);
  }
  return s;
}

}  // namespace refcif::fuzz
