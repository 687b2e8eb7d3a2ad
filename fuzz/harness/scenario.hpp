// What one input of the conversion targets asks for, decoded from a fixed block of option bytes
// at its front: the options, each in one of its spellings, on the command line or in
// REFCIF_OPTIONS; a few bytes of option text as they come; the NAMEs, or the dialogue and the name
// typed at it; the answers at the console; which standard streams are terminals; the environment;
// the files that stand before the run; and the inputs, in which a run of one byte may stand for
// many, so that a line can pass 16 KiB in an input of 8 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace refcif::fuzz {

inline constexpr std::size_t OPTION_BLOCK_SIZE = 8;
// The longest option text taken after the block.
inline constexpr std::size_t OPTION_TEXT_MAX = 7;
// In the inputs, the bytes FF A5 k c stand for k * 128 bytes c (up to 32 KiB: a line longer than
// the atom copy's chunk of 16 KiB in an input of 8 KiB). Two bytes rarely met, so that mutations
// seldom grow an input; the inputs of one fuzz input grow by at most EXPANSION_LIMIT in all.
inline constexpr unsigned char RUN_MARK[2] = {0xFF, 0xA5};
inline constexpr std::size_t EXPANSION_LIMIT = 40 * 1024;

enum class Existing { ask, replace, keep };  // no option, -y, -n

// The dialogue's typed names: the name, with the input's extension, in quotes, between blanks,
// 0 and the empty name (the default files), quoted with the extension, and the extension in
// capitals where the input is named so.
enum class Typed : std::uint8_t {
  plain,
  suffix,
  quoted,
  blanks,
  zero,
  empty,
  quoted_suffix,
  upper
};

struct Scenario {
  bool quiet = false;
  bool keep_going = false;
  bool ascii = false;
  bool explicit_symmetry = false;
  bool buffered = false;
  bool unique_names = false;
  bool table = false;
  bool split = false;  // with system_files only: the folder is the system's
  Existing existing = Existing::ask;
  char displacement = '\0';
  bool output_dir = false;
  bool system_files = false;   // the named files in a scratch folder, not in memory
  bool stale_outputs = false;  // every output stands before the run, with other content
  bool dumb_terminal = false;  // TERM=dumb, else TERM=xterm
  bool input_terminal = false;
  bool output_terminal = false;
  bool error_terminal = false;
  int names = 0;                    // NAMEs on the command line; 0 for the dialogue
  bool repeated_name = false;       // the last of several NAMEs is the first again
  bool fort_variables = false;      // FORT25, FORT26 and FORT27 name the default files
  bool missing_input = false;       // the last NAME (or the name typed) has no input file
  bool table_refused = false;       // with system_files, -t /dev/full
  bool output_dir_missing = false;  // with output_dir, the folder does not stand
  bool utf8 = false;                // --utf8
  // The base names hold a blank, escaped by a backslash where a name is not quoted, and the
  // quoted names stand in apostrophes.
  bool other_quoting = false;
  std::uint8_t placement = 0;  // bit g: option group g % 8 goes in REFCIF_OPTIONS
  bool long_names = false;
  bool bundled = false;
  bool values_with_equals = false;
  bool values_attached = false;
  bool double_dash = false;  // "--" before the NAMEs
  Typed typed = Typed::plain;
  std::uint8_t name_spellings = 0;  // two bits a NAME: as Typed's first four, with upper for 3
  std::uint8_t answers = 0;         // two bits a question: "Y", " no", "", the end of the input
  std::string option_text;          // taken as it comes
  bool option_text_in_variable = false;
  std::vector<std::string> inputs;  // one per NAME (or one for the dialogue)
};

Scenario read_scenario(const std::uint8_t* data, std::size_t size);

// The input bytes with the runs FF A5 k c written out, within EXPANSION_LIMIT.
std::string expand_runs(const std::uint8_t* data, std::size_t size);

}  // namespace refcif::fuzz
