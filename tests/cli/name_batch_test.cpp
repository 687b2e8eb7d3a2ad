#include "cli/name_batch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/fatal_report.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

enum class Kind { clean, warned, refused_cell, missing };

constexpr const char* BLOCK_HEAD = "T\nNa Cl\n5.64 5.64 5.64 90 90 90\nF m -3 m\n";

std::uint32_t status_of(Kind kind) {
  switch (kind) {
    case Kind::clean: return RUN_OK;
    case Kind::warned: return RUN_WITH_WARNINGS;
    case Kind::refused_cell: return fatal_status(IoError::list_syntax);
    case Kind::missing: break;
  }
  return fatal_status(IoError::file_not_found);
}

// The batch's status in every order of up to three NAMEs, each clean, warned or failed in one of
// two ways: the first failure's status, else 3 when one warned, else 0.
TEST(NameBatch, TheFirstFailureElseAWarningGivesTheStatus) {
  const Kind kinds[] = {Kind::clean, Kind::warned, Kind::refused_cell, Kind::missing};
  std::vector<std::vector<Kind>> orders;
  for (const Kind a : kinds) {
    orders.push_back({a});
    for (const Kind b : kinds) {
      orders.push_back({a, b});
      for (const Kind c : kinds) orders.push_back({a, b, c});
    }
  }
  for (const std::vector<Kind>& order : orders) {
    const test_support::ScratchDir scratch;
    std::vector<std::string> names;
    std::string label;
    for (const Kind kind : order) {
      names.push_back(scratch.file("n" + std::to_string(names.size())));
      const std::string input = names.back() + ".ref";
      if (kind == Kind::clean)
        test_support::write_file(input, BLOCK_HEAD + std::string("Na1 4 a 0 0 0 1 0.01\n"));
      if (kind == Kind::warned)
        test_support::write_file(input, BLOCK_HEAD + std::string("Na1 4 a"));
      if (kind == Kind::refused_cell)
        test_support::write_file(input, "T\nC\n1 1 9O 90 90 90\nP 1\n");
      label += ' ' + std::to_string(static_cast<int>(kind));
    }
    std::uint32_t expected = RUN_OK;
    for (const Kind kind : order) {
      if (kind == Kind::warned) expected = RUN_WITH_WARNINGS;
    }
    for (const Kind kind : order) {
      if (kind == Kind::refused_cell || kind == Kind::missing) {
        expected = status_of(kind);
        break;
      }
    }
    CommandLine command;
    command.yes = true;
    command.quiet = true;
    for (const std::string& name : names) command.names.push_back(name);
    testing::internal::CaptureStderr();
    const std::uint32_t status = run_conversions(command, {});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, expected) << "kinds" << label;
  }
}

}  // namespace
}  // namespace refcif
