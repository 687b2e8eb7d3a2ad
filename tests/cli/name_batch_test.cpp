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

// With -x the symbols one NAME looked up, and the operations built, serve the next NAME and the
// next batch given the same kept lookups: each output is the one a run with lookups of its own
// writes, whichever symbols the runs before it met (alike, others, none a table knows).
TEST(NameBatch, KeptLookupsChangeNoOutput) {
  const std::string blocks[] = {
      "NaCl\nNa Cl\n5.64 5.64 5.64 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.01\nCl1 4 b .5 .5 .5 1 "
      ".01\n",
      "Si\nSi\n5.43 5.43 5.43 90 90 90\nF d -3 m\nSi1 8 a 0 0 0 1 0.005\n",
      "X\nC\n5 5 5 90 90 90\nQ 9 z\nC1 1 a 0 0 0 1 0.01\n",
      "Rutile\nTi O2\n4.59 4.59 2.96 90 90 90\nP 42/m n m\nTi1 2 a 0 0 0 1 .006\nO1 4 f .3 .3 0 1 "
      ".007\n"};
  const test_support::ScratchDir scratch;
  const auto convert = [&](const std::vector<int>& order, KeptSymmetry* kept) {
    CommandLine command;
    command.yes = true;
    command.quiet = true;
    command.explicit_symmetry = true;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < order.size(); ++i) {
      names.push_back(scratch.file("k" + std::to_string(i)));
      test_support::write_file(names.back() + ".ref", blocks[order[i]] + "\n" + blocks[0]);
    }
    for (const std::string& name : names) command.names.push_back(name);
    testing::internal::CaptureStderr();
    run_conversions(command, {}, kept);
    testing::internal::GetCapturedStderr();
    std::vector<std::string> cifs;
    for (const std::string& name : names) cifs.push_back(test_support::read_file(name + ".cif"));
    return cifs;
  };
  std::vector<std::string> alone;
  for (int b = 0; b < 4; ++b) alone.push_back(convert({b}, nullptr).front());
  KeptSymmetry kept;
  for (const std::vector<int>& order : {std::vector{0, 1, 2, 3}, std::vector{3, 2, 1, 0}}) {
    const std::vector<std::string> cifs = convert(order, &kept);
    for (std::size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(cifs[i], alone[static_cast<std::size_t>(order[i])]) << "block " << order[i];
  }
}

}  // namespace
}  // namespace refcif
