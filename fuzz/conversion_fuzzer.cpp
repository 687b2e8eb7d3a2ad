// One whole conversion run: the fuzz input is <scratch>/x.ref, converted into x.cif and x.err
// with the output replaced and the formula echo kept off the console.
//
// A fatal report (one line on stderr, run with -close_fd_mask=2 to keep it quiet) is normal
// behaviour. Inputs whose first byte is odd are converted with keep_going (-k), those whose first
// byte has bit 1 set with explicit symmetry (-x), and those with bit 2 set with --ascii. Checked:
// the run ends with a status an input file can cause, closes its units, leaks no descriptor,
// writes nothing to the console, writes records ended by CR LF, and writes a .cif that passes
// check_cif (pure ASCII with --ascii). Each input is converted twice, with the fast paths and
// with the plain ones (REFCIF_PLAIN_PATHS=1), which must give the same files and status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "common/cif_check.hpp"
#include "common/fast_paths.hpp"
#include "fuzz_support.hpp"
#include "records/fatal_report.hpp"
#include "run/conversion_run.hpp"

namespace {

using namespace refcif;
using fuzz::check;

std::string base_name;
std::string input_path;

bool allowed_status(std::uint32_t status) {
  return status == RUN_OK || status == RUN_WITH_WARNINGS ||
         status == fatal_status(IoError::end_of_file) ||
         status == fatal_status(IoError::list_syntax) ||
         status == fatal_status(IoError::input_conversion);
}

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  check(file.good(), "an output file is missing");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void check_records(const std::string& path) {
  const std::string text = contents(path);
  check(text.empty() || text.back() == '\n', "an output file ends inside a record");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n')
      check(i > 0 && text[i - 1] == '\r', "an output record does not end with CR LF");
  }
}

std::uint64_t console_bytes() {
  struct stat status;
  check(fstat(STDOUT_FILENO, &status) == 0, "fstat of the console stand-in failed");
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  base_name = fuzz::scratch_file("x");
  input_path = base_name + ".ref";
  // The console: nothing may be read from it, and what is written to it is measured.
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int output =
      ::open(fuzz::scratch_file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  check(input >= 0 && output >= 0, "cannot set up the console stand-ins");
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  ::close(input);
  ::close(output);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int free_descriptor = fuzz::lowest_free_descriptor();
  const bool explicit_symmetry = size > 0 && (data[0] & 2) != 0;
  const bool ascii = size > 0 && (data[0] & 4) != 0;
  const std::uint64_t console_before = console_bytes();
  fuzz::write_file(input_path, data, size);

  std::uint32_t statuses[2] = {};
  std::string outputs[2];
  std::string diagnostics[2];
  for (const Paths paths : {Paths::plain, Paths::fast}) {
    chosen_paths = paths;
    const auto k = static_cast<std::size_t>(paths);
    const auto run = std::make_unique<ConversionRun>();
    statuses[k] = run->run(RunRequest{.base_name = base_name,
                                      .overwrite = OverwritePolicy::replace,
                                      .quiet = true,
                                      .keep_going = size > 0 && (data[0] & 1) != 0,
                                      .ascii = ascii,
                                      .explicit_symmetry = explicit_symmetry});
    check(allowed_status(statuses[k]), "the run ended with a status an input file cannot cause");
    check(!run->files_connected(), "a file unit is still connected after the run");
    outputs[k] = contents(base_name + ".cif");
    diagnostics[k] = contents(base_name + ".err");
  }
  check(statuses[0] == statuses[1], "the plain paths end the run with another status");
  check(outputs[0] == outputs[1], "the plain paths write another .cif");
  check(diagnostics[0] == diagnostics[1], "the plain paths write another .err");

  check(console_bytes() == console_before, "a quiet run wrote to the console");
  check_records(base_name + ".cif");
  check_records(base_name + ".err");
  // A run that ends early leaves whole records behind, so its part of a CIF is well-formed too.
  if (const CifProblem problem =
          check_cif(contents(base_name + ".cif"), CifCheckOptions{.ascii_only = ascii})) {
    fuzz::fail("the .cif is not well-formed: line " + std::to_string(problem.line) + ": " +
               std::string(problem.what));
  }
  check(fuzz::lowest_free_descriptor() == free_descriptor, "a descriptor leaked");
  return 0;
}
