// Scratch files for unit tests: a fresh directory per test, whole-file access, and a runner
// for operations that may end the run with a fatal report.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "records/fatal_report.hpp"

namespace refcif::test_support {

// An empty directory of its own for the running test, under the system's temporary directory;
// removed with everything in it when the object goes. The path is canonical, so reports that
// show full paths can be compared with it as it is.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no_test";
    for (char& c : name) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '.';
      if (!plain) c = '_';  // parameterised names hold '/'
    }
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          base / ("refcif_" + name + "_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = std::filesystem::canonical(candidate);
        return;
      }
    }
    throw std::runtime_error("no fresh scratch directory for " + name);
  }

  ~ScratchDir() {
    std::error_code ignored;
    make_removable(path_);
    std::filesystem::remove_all(path_, ignored);
  }

  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The full path of `name` inside the directory.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  // A test may take its permissions from a folder; the owner gets them back so that the folder's
  // entries can be removed. Links are not followed out of the directory.
  static void make_removable(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
      std::error_code status_error;
      if (it->symlink_status(status_error).type() == std::filesystem::file_type::directory) {
        make_removable(it->path());
      }
    }
  }

  std::filesystem::path path_;
};

// Replaces the file's contents with `bytes`, exactly.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "could not write " << path;
}

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// How an operation went: whether a fatal report ended the run, its status, and what it wrote to
// the standard error.
struct Ended {
  bool ended = false;
  std::uint32_t status = 0;
  std::string report;
};

template <typename Operation>
Ended run_to_end(Operation&& operation) {
  Ended outcome;
  testing::internal::CaptureStderr();
  try {
    operation();
  } catch (const RunEnd& end) {
    outcome.ended = true;
    outcome.status = end.status;
  }
  outcome.report = testing::internal::GetCapturedStderr();
  return outcome;
}

}  // namespace refcif::test_support
