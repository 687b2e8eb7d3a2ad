// One whole conversion run on files in memory: the fuzz input is x.ref, converted into x.cif and
// x.err with the output replaced and the formula echo kept off the console, through the same
// units and record sinks as files, without a system call for the files.
//
// A fatal report (one line on the error stream, kept in memory too) is normal behaviour. Inputs
// whose first byte is odd are converted with keep_going (-k), those whose first byte has bit 1
// set with explicit symmetry (-x), and those with bit 2 set with --ascii. Checked: the run ends
// with a status an input file can cause, closes its units, opens no descriptor, writes nothing
// to the console, writes records ended by CR LF, and writes a .cif that passes check_cif (pure
// ASCII with --ascii). Each input is converted twice, with the fast paths and with the plain ones
// (REFCIF_PLAIN_PATHS=1), which must give the same files and status.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "common/cif_check.hpp"
#include "common/fast_paths.hpp"
#include "fuzz_support.hpp"
#include "records/fatal_report.hpp"
#include "records/memory_files.hpp"
#include "run/conversion_run.hpp"

namespace {

using namespace refcif;
using fuzz::check;

MemoryFiles files;
// The run's place, the same for every input: a run holds five 64 KiB read buffers, which the
// sanitizers' allocator would map and unmap again at every input.
alignas(ConversionRun) unsigned char run_storage[sizeof(ConversionRun)];

bool allowed_status(std::uint32_t status) {
  return status == RUN_OK || status == RUN_WITH_WARNINGS ||
         status == fatal_status(IoError::end_of_file) ||
         status == fatal_status(IoError::list_syntax) ||
         status == fatal_status(IoError::input_conversion);
}

const std::string& contents(std::string_view name) {
  const MemoryFile* file = files.find(name);
  check(file != nullptr, "an output file is missing");
  return file->bytes;
}

void check_records(std::string_view name) {
  const std::string& text = contents(name);
  check(text.empty() || text.back() == '\n', "an output file ends inside a record");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n')
      check(i > 0 && text[i - 1] == '\r', "an output record does not end with CR LF");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int free_descriptor = fuzz::lowest_free_descriptor();
  const bool explicit_symmetry = size > 0 && (data[0] & 2) != 0;
  const bool ascii = size > 0 && (data[0] & 4) != 0;
  files.files.clear();
  files.files.push_back({"x.ref", std::string(reinterpret_cast<const char*>(data), size)});
  files.console_output.clear();
  files.errors.clear();
  use_memory_files(&files);

  std::uint32_t statuses[2] = {};
  std::string outputs[2];
  std::string diagnostics[2];
  for (const Paths paths : {Paths::plain, Paths::fast}) {
    chosen_paths = paths;
    const auto k = static_cast<std::size_t>(paths);
    ConversionRun* const run = new (run_storage) ConversionRun();
    statuses[k] = run->run(RunRequest{.base_name = "x",
                                      .overwrite = OverwritePolicy::replace,
                                      .quiet = true,
                                      .keep_going = size > 0 && (data[0] & 1) != 0,
                                      .ascii = ascii,
                                      .explicit_symmetry = explicit_symmetry});
    check(allowed_status(statuses[k]), "the run ended with a status an input file cannot cause");
    check(!run->files_connected(), "a file unit is still connected after the run");
    run->~ConversionRun();
    outputs[k] = contents("x.cif");
    diagnostics[k] = contents("x.err");
  }
  use_memory_files(nullptr);
  check(statuses[0] == statuses[1], "the plain paths end the run with another status");
  check(outputs[0] == outputs[1], "the plain paths write another .cif");
  check(diagnostics[0] == diagnostics[1], "the plain paths write another .err");

  check(files.console_output.empty(), "a quiet run wrote to the console");
  check_records("x.cif");
  check_records("x.err");
  // A run that ends early leaves whole records behind, so its part of a CIF is well-formed too.
  if (const CifProblem problem =
          check_cif(contents("x.cif"), CifCheckOptions{.ascii_only = ascii})) {
    fuzz::fail("the .cif is not well-formed: line " + std::to_string(problem.line) + ": " +
               std::string(problem.what));
  }
  check(fuzz::lowest_free_descriptor() == free_descriptor, "a descriptor was opened");
  return 0;
}
