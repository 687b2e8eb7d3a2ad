// The names the outputs get from the options: the base of the output files in the folder of -o,
// the block names of --unique-names, and the file of each block with -s.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace refcif {

// The last component of a path: what follows its last separator ("/", and on Windows "\" and
// ":" too).
std::string_view last_path_component(std::string_view path);

// The base of the output files: `base` itself, or with a folder its last component in that folder.
std::string output_base(std::string_view base, std::string_view folder);

// The two outputs of the input with the base name `base`: BASE.cif (with -s, `split`, the folder
// BASE of the block files) and BASE.err, in the folder of -o when `folder` is not empty.
struct OutputFiles {
  std::string cif;
  std::string err;
};
OutputFiles output_files(std::string_view base, std::string_view folder, bool split);

// `text` with each byte outside the letters, digits and `kept` as "_", cut to `limit` bytes.
std::string sanitized(std::string_view text, std::string_view kept, std::size_t limit);

// With --unique-names the blocks are "BASE_N" (run/block_label.hpp), BASE the last component of
// the base name with every character but letters, digits, "-", "." and "_" as "_" (at most 40),
// N the block's place from 1. The names of the outputs of two inputs with different base names
// never meet, so that the files joined into one still have a name for each block.
inline constexpr std::size_t UNIQUE_BASE_LIMIT = 40;
std::string unique_name_base(std::string_view base);

// With -s: the file of the block at `place` (from 1) in `folder`: "000001-TITLE.cif", the place
// in six digits at least, TITLE the title's ASCII letters, digits, "-" and "." and its Latin
// letters beyond ASCII folded to ASCII (latin_letters.hpp), with every other run of characters as
// one "_" (none at either end); at most 40 bytes, cut at a "_" rather than inside a word;
// "untitled" when nothing is left.
inline constexpr std::size_t SPLIT_TITLE_LIMIT = 40;
std::string split_file_name(std::string_view folder, std::int64_t place, std::string_view title);

}  // namespace refcif
