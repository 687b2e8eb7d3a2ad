#include "records/text_unit.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "records/formatted_input.hpp"
#include "records/memory_files.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace fs = std::filesystem;
namespace {

using test_support::Ended;
using test_support::run_to_end;

// The report line, and the line with the system's reason that follows it for a file.
std::string report(int number, std::string_view message, int unit, const std::string& path,
                   std::string_view reason) {
  // The path appears in both lines. For error 30 on unit 27 with path P, the first line is
  // "refcif: severe (30): open failure, unit 27, file P" and the second "refcif: P: Is a
  // directory".
  return "refcif: severe (" + std::to_string(number) + "): " + std::string(message) + ", unit " +
         std::to_string(unit) + ", file " + path + "\nrefcif: " + path + ": " +
         std::string(reason) + "\n";
}

// Adds no line end: the tests put CR LF into the record themselves and expect exactly those bytes
// in the file.
void send(TextUnit& unit, std::string_view record) {
  send_record(unit, record.data(), record.size());
}

// File access is checked against the effective user, not the real one, so that is the identity to
// ask for.
bool privileged() { return geteuid() == 0; }

// Each test runs in a directory of its own, made the current directory, with FORT25 to FORT27
// unset.
class TextUnitTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_);
    for (int i = 0; i < 3; ++i) {
      // The value is copied into a string before unsetenv, because the pointer from getenv need
      // not stay valid after the environment changes.
      if (const char* value = std::getenv(VARIABLES[i])) saved_[i] = value;
      unsetenv(VARIABLES[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (saved_[i]) {
        setenv(VARIABLES[i], saved_[i]->c_str(), 1);
      } else {
        // A variable that was unset before the test must be unset again, not left empty; a test
        // may have set it in the meantime.
        unsetenv(VARIABLES[i]);
      }
    }
    // The process leaves the scratch directory here, before scratch_ is destroyed along with the
    // fixture.
    fs::current_path(previous_);
  }

  std::string in_dir(std::string_view name) const { return scratch_.file(name); }

  static constexpr const char* VARIABLES[3] = {"FORT25", "FORT26", "FORT27"};
  test_support::ScratchDir scratch_;
  // Initialised from scratch_, so it must stay declared after it: members are initialised in order
  // of declaration.
  const fs::path dir_ = scratch_.path();
  fs::path previous_;
  // No value means the variable was not set, which differs from being set to an empty string.
  std::optional<std::string> saved_[3];
};

// Windows shows a report's status whole: 3221225472 + n, as the manual says.
static_assert(fatal_status(IoError::file_not_found) == 3221225472u + 29u);

TEST_F(TextUnitTest, ReadingAMissingFileReports29AndCreatesNothing) {
  TextUnit unit(25);
  const Ended end = run_to_end([&] { connect(unit, "missing.ref", ConnectMode::read); });
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.status, fatal_status(IoError::file_not_found));
  EXPECT_EQ(end.report,
            report(29, "file not found", 25, in_dir("missing.ref"), "No such file or directory"));
  EXPECT_FALSE(unit.connected);
  EXPECT_FALSE(fs::exists(dir_ / "missing.ref"));
}

TEST_F(TextUnitTest, ReadingNeverChangesTheFile) {
  test_support::write_file(dir_ / "in.ref", "line one\r\nline two\r\n");
  TextUnit unit(25);
  connect(unit, "in.ref", ConnectMode::read);
  EXPECT_TRUE(unit.connected);
  EXPECT_TRUE(unit.read_only);
  close(unit);
  EXPECT_EQ(test_support::read_file(dir_ / "in.ref"), "line one\r\nline two\r\n");
}

TEST_F(TextUnitTest, WritingCreatesAMissingFile) {
  TextUnit unit(27);
  connect(unit, "new.cif", ConnectMode::write);
  EXPECT_TRUE(unit.connected);
  EXPECT_FALSE(unit.read_only);
  ASSERT_TRUE(fs::is_regular_file(dir_ / "new.cif"));
  EXPECT_EQ(fs::file_size(dir_ / "new.cif"), 0u);
  send(unit, "data_new7000001\r\n");
  close(unit);
  EXPECT_EQ(test_support::read_file(dir_ / "new.cif"), "data_new7000001\r\n");
}

// An existing file is emptied at connect, so a run that writes nothing leaves it empty too.
TEST_F(TextUnitTest, WritingEmptiesAnExistingFileAtConnect) {
  // The old content is 5002 bytes and the two new records total 15, so any tail left over from the
  // old file would show in the final comparison.
  test_support::write_file(dir_ / "old.cif", std::string(5000, 'o') + "\r\n");
  TextUnit unit(27);
  connect(unit, "old.cif", ConnectMode::write);
  EXPECT_EQ(fs::file_size(dir_ / "old.cif"), 0u);
  send(unit, "first\r\n");
  send(unit, "second\r\n");
  close(unit);
  EXPECT_EQ(test_support::read_file(dir_ / "old.cif"), "first\r\nsecond\r\n");
}

// Connected but not yet emptied, a file keeps its content until empty_file, so that a run can
// open all its outputs before it empties one; then it is written as any other.
TEST_F(TextUnitTest, AFileConnectedUnemptiedKeepsItsContentUntilEmptied) {
  const std::string old = std::string(5000, 'o') + "\r\n";
  test_support::write_file(dir_ / "old.cif", old);
  TextUnit unit(27);
  connect(unit, "old.cif", ConnectMode::write_unemptied);
  EXPECT_EQ(test_support::read_file(dir_ / "old.cif"), old);
  empty_file(unit);
  EXPECT_EQ(fs::file_size(dir_ / "old.cif"), 0u);
  send(unit, "first\r\n");
  empty_file(unit);  // once emptied, a file is not emptied again
  send(unit, "second\r\n");
  close(unit);
  EXPECT_EQ(test_support::read_file(dir_ / "old.cif"), "first\r\nsecond\r\n");
}

TEST_F(TextUnitTest, DevicesAreWrittenAsTheyAre) {
  TextUnit null_unit(26);
  connect(null_unit, "/dev/null", ConnectMode::write);
  send(null_unit, "gone\r\n");
  EXPECT_EQ(null_unit.path, "/dev/null");

  TextUnit full_unit(26);
  connect(full_unit, "/dev/full", ConnectMode::write);  // connecting succeeds
  // /dev/full refuses every write for lack of space. The error is expected from send itself, with
  // no close involved, so the record has to reach the device before send returns.
  const Ended end = run_to_end([&] { send(full_unit, "line\r\n"); });
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.status, fatal_status(IoError::write_failure));
  EXPECT_EQ(end.report,
            report(38, "error during write", 26, "/dev/full", "No space left on device"));
}

TEST_F(TextUnitTest, FifoIsWrittenAsItIs) {
  ASSERT_EQ(mkfifo("pipe.err", 0600), 0);
  // The read end is opened first and without blocking. Opening a FIFO for reading normally waits
  // for a writer, and opening it for writing waits for a reader, so in a single thread either
  // could hang.
  const int reader = ::open("pipe.err", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  TextUnit unit(26);
  const Ended end = run_to_end([&] {
    connect(unit, "pipe.err", ConnectMode::write);
    send(unit, " Chemical formula::\r\n");
  });
  EXPECT_FALSE(end.ended) << end.report;
  char buffer[64];
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // A failed read returns -1, which would become a huge length if converted to size_t, so it is
  // treated as zero bytes.
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0),
            " Chemical formula::\r\n");
}

TEST_F(TextUnitTest, ReadOnlyFileConnectsAndItsFirstWriteReports47) {
  if (privileged()) GTEST_SKIP() << "permission bits do not stop root";
  test_support::write_file(dir_ / "locked.cif", "old content\r\n");
  fs::permissions(dir_ / "locked.cif",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TextUnit unit(27);
  // The file can be read but not written. Connecting still succeeds and the refusal is held over
  // until the first record is sent, so a run that writes nothing to the unit gets no error.
  connect(unit, "locked.cif", ConnectMode::write);
  EXPECT_TRUE(unit.connected);
  // A writable file would be empty at this point; this one must keep its old bytes.
  EXPECT_EQ(test_support::read_file(dir_ / "locked.cif"), "old content\r\n");
  const Ended end = run_to_end([&] { send(unit, "new\r\n"); });
  EXPECT_EQ(end.status, fatal_status(IoError::write_to_read_only));
  EXPECT_EQ(end.report,
            report(47, "write to READONLY file", 27, in_dir("locked.cif"), "Permission denied"));
  EXPECT_EQ(test_support::read_file(dir_ / "locked.cif"), "old content\r\n");
}

TEST_F(TextUnitTest, UnreadableFileReports9) {
  if (privileged()) GTEST_SKIP() << "permission bits do not stop root";
  test_support::write_file(dir_ / "secret.ref", "x\n");
  fs::permissions(dir_ / "secret.ref", fs::perms::none);
  // With no permission bits at all, both modes fail at connect with error 9, unlike the file that
  // is merely read-only, which fails at its first write with 47.
  for (const ConnectMode mode : {ConnectMode::read, ConnectMode::write}) {
    TextUnit unit(25);
    const Ended end = run_to_end([&] { connect(unit, "secret.ref", mode); });
    EXPECT_EQ(end.status, fatal_status(IoError::permission_denied));
    EXPECT_EQ(end.report, report(9, "permission to access file denied", 25, in_dir("secret.ref"),
                                 "Permission denied"));
  }
}

TEST_F(TextUnitTest, UnopenableNamesReport30) {
  fs::create_directory(dir_ / "folder.cif");
  struct Case {
    const char* name;
    ConnectMode mode;
    std::string path;
    const char* reason;
  };
  // A directory is refused in both modes. A missing parent directory gives the same system reason
  // as a missing input file, but when writing it is reported as 30, not 29.
  const Case cases[] = {
      {"folder.cif", ConnectMode::read, in_dir("folder.cif"), "Is a directory"},
      {"folder.cif", ConnectMode::write, in_dir("folder.cif"), "Is a directory"},
      {"no_such_dir/out.cif", ConnectMode::write, in_dir("no_such_dir/out.cif"),
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    TextUnit unit(27);
    const Ended end = run_to_end([&] { connect(unit, c.name, c.mode); });
    EXPECT_EQ(end.status, fatal_status(IoError::open_failure)) << c.name;
    EXPECT_EQ(end.report, report(30, "open failure", 27, c.path, c.reason)) << c.name;
    EXPECT_FALSE(unit.connected) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "no_such_dir"));
}

TEST_F(TextUnitTest, FullPathIsAbsoluteAndLexicallyNormalised) {
  fs::create_directories(dir_ / "real/sub");
  // Following the link would turn "link/../f" into real/f, since the parent of real/sub is real.
  // Lexical handling just drops "link" together with the ".." and gives f in the current
  // directory.
  fs::create_directory_symlink(dir_ / "real/sub", dir_ / "link");
  const std::string cwd = dir_.string();
  const std::string parent = dir_.parent_path().string();
  struct Case {
    std::string_view name;
    std::string expected;
  };
  // Each ".." removes the component before it, so "/tmp//x/./y/.." loses y and becomes "/tmp/x".
  // At the root there is nothing to remove and the ".." vanishes. Repeated and trailing slashes go
  // too, and an empty name gives the current directory.
  const Case cases[] = {
      {"a/./b/../c", cwd + "/a/c"},
      {"plain.cif", cwd + "/plain.cif"},
      {"./x//y/", cwd + "/x/y"},
      {"../up.ref", parent + "/up.ref"},
      {"link/../f", cwd + "/f"},  // the link is not followed
      {"/tmp//x/./y/..", "/tmp/x"},
      {"/../../z", "/z"},
      {"/", "/"},
      {"", cwd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::full_path(c.name), c.expected) << "'" << c.name << "'";
  }
}

TEST_F(TextUnitTest, FileNameBlanksAreNotPartOfTheName) {
  fs::create_directory(dir_ / "sub");
  TextUnit unit(27);
  // No directory sub/x exists, so the system would refuse this path as written. It opens because
  // "x/.." is removed from the name beforehand.
  connect(unit, "   sub/./x/../out.cif     ", ConnectMode::write);
  EXPECT_EQ(unit.path, in_dir("sub/out.cif"));
  send(unit, "x\r\n");
  close(unit);
  EXPECT_EQ(test_support::read_file(dir_ / "sub/out.cif"), "x\r\n");
  // A single entry shows that neither a directory x nor a second file with blanks in its name was
  // made.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "sub"), fs::directory_iterator()), 1);

  EXPECT_EQ(without_surrounding_blanks("  a b  "), "a b");
  EXPECT_EQ(without_surrounding_blanks("      "), "");
}

// Without a working directory a relative name cannot be made absolute: it must not be taken
// from the root instead.
TEST_F(TextUnitTest, FullPathWithoutAWorkingDirectory) {
  // A random name makes it unlikely that a file already at the root is mistaken for one created by
  // this test, or removed by the cleanup below.
  const std::string name = "refcif_" + std::to_string(std::random_device{}()) + ".cif";
  const fs::path at_root = fs::path("/") / name;
  fs::create_directory(dir_ / "gone");
  fs::current_path(dir_ / "gone");
  // The process stays in a directory that no longer has a name, so asking for the working
  // directory fails from here on.
  fs::remove(dir_ / "gone");

  EXPECT_NE(platform::full_path(name), at_root.string());
  EXPECT_EQ(platform::full_path("/abs/./name"), "/abs/name");
  TextUnit unit(27);
  const Ended end = run_to_end([&] { connect(unit, name, ConnectMode::write); });
  EXPECT_EQ(end.status, fatal_status(IoError::open_failure));
  // The report must not show an absolute path either, as that would claim a location the name
  // never had.
  EXPECT_EQ(end.report.find("file /"), std::string::npos) << end.report;

  fs::current_path(dir_);
  EXPECT_FALSE(fs::exists(at_root)) << "created at the root";
  std::error_code ignored;
  // Cleans up if the check above failed; otherwise there is nothing to remove, and the error code
  // keeps this call from throwing.
  fs::remove(at_root, ignored);
}

TEST_F(TextUnitTest, DefaultFileNames) {
  EXPECT_EQ(default_file_name(25), "fort.25");
  EXPECT_EQ(default_file_name(6), "fort.6");
  setenv("FORT25", "/data/input.ref", 1);
  EXPECT_EQ(default_file_name(25), "/data/input.ref");
  EXPECT_EQ(default_file_name(26), "fort.26");
  // The variable is looked up at each call, so unsetting it brings the numbered name back at once.
  unsetenv("FORT25");
  EXPECT_EQ(default_file_name(25), "fort.25");
}

TEST_F(TextUnitTest, DefaultReadOfAMissingFile) {
  TextUnit handled(25);
  EXPECT_FALSE(connect_default(handled, ConnectMode::read, OnFailure::return_status));
  EXPECT_FALSE(handled.connected);
  // input_records tries the default file of an unconnected unit by itself. With return_status a
  // failure comes back as a null pointer, and the run goes on.
  EXPECT_EQ(input_records(handled, OnFailure::return_status), nullptr);

  setenv("FORT25", "named.ref", 1);
  EXPECT_FALSE(connect_default(handled, ConnectMode::read, OnFailure::return_status));
  unsetenv("FORT25");

  TextUnit unhandled(25);
  // The same missing file under end_run ends the run, and the report gives the full path of the
  // default name.
  const Ended end = run_to_end([&] { input_records(unhandled, OnFailure::end_run); });
  EXPECT_EQ(end.status, fatal_status(IoError::file_not_found));
  EXPECT_EQ(end.report,
            report(29, "file not found", 25, in_dir("fort.25"), "No such file or directory"));

  EXPECT_TRUE(fs::is_empty(dir_)) << "a default read created a file";
}

TEST_F(TextUnitTest, DefaultReadOfAnExistingFile) {
  test_support::write_file(dir_ / "fort.25", "from fort.25\n");
  test_support::write_file(dir_ / "named.ref", "from FORT25\n");
  TextUnit by_number(25);
  EXPECT_TRUE(connect_default(by_number, ConnectMode::read, OnFailure::return_status));
  EXPECT_EQ(by_number.path, in_dir("fort.25"));

  setenv("FORT25", "named.ref", 1);
  TextUnit by_variable(25);
  // No connect call comes first: asking for the records connects the unit, here to the file named
  // by FORT25 although fort.25 exists as well.
  RecordReader* records = input_records(by_variable, OnFailure::end_run);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(by_variable.path, in_dir("named.ref"));
  ASSERT_EQ(records->begin_record(), RecordStart::record);
  EXPECT_EQ(records->get(), 'f');
}

TEST_F(TextUnitTest, FirstWriteToANeverConnectedUnitUsesItsDefaultFile) {
  // The old content is 26 bytes against 8 for the new record, so this also shows that a default
  // connect for writing empties the file.
  test_support::write_file(dir_ / "fort.27", "older and longer content\r\n");
  TextUnit by_number(27);
  send(by_number, "record\r\n");
  EXPECT_TRUE(by_number.connected);
  close(by_number);
  EXPECT_EQ(test_support::read_file(dir_ / "fort.27"), "record\r\n");

  setenv("FORT26", "diag.err", 1);
  TextUnit by_variable(26);
  send(by_variable, "echo\r\n");
  close(by_variable);
  EXPECT_EQ(test_support::read_file(dir_ / "diag.err"), "echo\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "fort.26"));
}

TEST_F(TextUnitTest, FileExists) {
  test_support::write_file(dir_ / "here.cif", "");
  fs::create_directory(dir_ / "folder");
  EXPECT_TRUE(file_exists("here.cif"));
  EXPECT_TRUE(file_exists("  here.cif    "));
  EXPECT_TRUE(file_exists(in_dir("here.cif")));
  // A directory counts as existing, although connecting to one fails with error 30.
  EXPECT_TRUE(file_exists("folder"));
  EXPECT_TRUE(file_exists("folder/../here.cif"));
  EXPECT_FALSE(file_exists("absent.cif"));
  EXPECT_FALSE(file_exists("folder/absent.cif"));
  EXPECT_FALSE(fs::exists(dir_ / "absent.cif"));
}

TEST_F(TextUnitTest, CloseLeavesTheFileAndCanBeRepeated) {
  TextUnit never(26);
  // Unlike a first write, closing a unit that was never connected must not bring its default file
  // into being.
  close(never);
  EXPECT_FALSE(never.connected);
  EXPECT_TRUE(fs::is_empty(dir_));

  TextUnit unit(27);
  connect(unit, "kept.cif", ConnectMode::write);
  send(unit, "kept\r\n");
  close(unit);
  // The second close finds the unit already disconnected and must leave both the unit and the file
  // as they are.
  close(unit);
  EXPECT_FALSE(unit.connected);
  EXPECT_EQ(test_support::read_file(dir_ / "kept.cif"), "kept\r\n");

  // Connected again for reading, the same unit reads the records from the start.
  connect(unit, "kept.cif", ConnectMode::read);
  RecordReader* records = input_records(unit, OnFailure::end_run);
  ASSERT_EQ(records->begin_record(), RecordStart::record);
  EXPECT_EQ(records->get(), 'k');
}

// Console input in memory is read as from a terminal: each line once, by whichever console unit
// asks next, as the runs of a batch each connect their own.
TEST_F(TextUnitTest, MemoryConsoleGivesEachLineOnce) {
  MemoryFiles files;
  files.console_input = "y\n no\n";
  use_memory_files(&files);
  FixedText<8> answer;
  for (const std::string_view expected : {"y", " no"}) {
    TextUnit console(CONSOLE_INPUT_UNIT);
    connect_console_input(console);
    EXPECT_EQ(read_line(console, answer, OnFailure::return_status), ReadStatus::ok);
    EXPECT_EQ(answer.trimmed(), expected);
  }
  TextUnit console(CONSOLE_INPUT_UNIT);
  connect_console_input(console);
  EXPECT_EQ(read_line(console, answer, OnFailure::return_status), ReadStatus::end_of_file);
  use_memory_files(nullptr);
}

// A set that leaves the named files to the system still holds the console and nothing else.
TEST_F(TextUnitTest, MemoryFilesMayLeaveTheNamedFilesToTheSystem) {
  MemoryFiles files;
  files.system_files = true;
  use_memory_files(&files);
  TextUnit unit(27);
  connect(unit, "out.cif", ConnectMode::write);
  send(unit, "data_x\r\n");
  close(unit);
  EXPECT_TRUE(file_exists("out.cif"));
  TextUnit console(CONSOLE_OUTPUT_UNIT);
  connect_console_output(console);
  send(console, "echo\r\n");
  use_memory_files(nullptr);
  EXPECT_EQ(test_support::read_file(dir_ / "out.cif"), "data_x\r\n");
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(files.console_output, "echo\r\n");
}

// What stands at a name (the -o folder): a folder, another file or nothing, on the system and in
// a set in memory, whose folders are listed by name.
TEST_F(TextUnitTest, PathKindOnTheSystemAndInMemory) {
  fs::create_directory(dir_ / "folder");
  std::ofstream(dir_ / "file") << "x";
  EXPECT_EQ(path_kind(in_dir("folder")), PathKind::folder);
  EXPECT_EQ(path_kind(in_dir("file")), PathKind::other);
  EXPECT_EQ(path_kind(in_dir("none")), PathKind::none);
  MemoryFiles files;
  files.folders.emplace_back("out");
  files.files.push_back({"a.ref", "x"});
  use_memory_files(&files);
  EXPECT_EQ(path_kind("out"), PathKind::folder);
  EXPECT_EQ(path_kind("a.ref"), PathKind::other);
  EXPECT_EQ(path_kind(in_dir("folder")), PathKind::none);
  use_memory_files(nullptr);
}

}  // namespace
}  // namespace refcif
