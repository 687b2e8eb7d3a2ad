#include "records/ending_note.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "records/fatal_report.hpp"
#include "records/memory_files.hpp"
#include "records/text_unit.hpp"

namespace refcif {
namespace {

void send(TextUnit& unit, std::string_view record) {
  send_record(unit, record.data(), record.size());
}

// A run's CIF and input in memory, the note started for them, two blocks complete and a third
// begun.
class EndingNoteTest : public testing::Test {
 protected:
  void SetUp() override {
    files_.files.push_back({"in.ref", "T\n"});
    use_memory_files(&files_);
    connect(input_, "in.ref", ConnectMode::read);
    connect(cif_, "x.cif", ConnectMode::write);
    connect(err_, "x.err", ConnectMode::write);
  }
  void TearDown() override {
    stop_ending_note();
    close(cif_);
    close(err_);
    close(input_);
    use_memory_files(nullptr);
  }
  void start(bool ascii = false) {
    start_ending_note(input_, "in.ref", ascii);
    note_ending_in(&cif_);
    send(cif_, "data_new7000001\r\n");
    note_complete_blocks(2);
  }
  // The report, as the file layer makes it; true when it ended the run.
  bool report(IoError error, const UnitName& unit, std::string_view detail) {
    try {
      end_with_report(error, unit, detail);
    } catch (const RunEnd&) {
      return true;
    }
    return false;
  }
  std::string cif() { return files_.find("x.cif")->bytes; }
  std::string input_detail(std::string_view rest) {
    return "refcif: " + input_.path + std::string(rest);
  }
  std::string ended_line(int blocks) {
    return "refcif: " + cif_.path + ": the conversion ended after " + std::to_string(blocks) +
           " complete blocks\n";
  }

  MemoryFiles files_;
  TextUnit input_{25};
  TextUnit cif_{27};
  TextUnit err_{26};
};

constexpr std::string_view NOTE = "# refcif: the conversion ended here: ";

TEST_F(EndingNoteTest, AReportGivesItsReasonAndTheCountOfCompleteBlocks) {
  start();
  ASSERT_TRUE(report(IoError::end_of_file, input_,
                     input_detail(":12: the file ends at the formula line of block 3")));
  EXPECT_EQ(cif(), "data_new7000001\r\n" + std::string(NOTE) +
                       "in.ref:12: the file ends at the formula line of block 3, after 2 "
                       "complete blocks\r\n");
  EXPECT_TRUE(files_.errors.ends_with(ended_line(2))) << files_.errors;
}

TEST_F(EndingNoteTest, ARefusedWriteOfAnotherFileNamesItWithTheSystemsReason) {
  start();
  ASSERT_TRUE(report(IoError::write_failure, err_, "refcif: " + err_.path + ": File too large"));
  EXPECT_TRUE(cif().ends_with(std::string(NOTE) +
                              "error during write, x.err: File too large, after 2 complete "
                              "blocks\r\n"))
      << cif();
}

// A file is named as the run was given it, wherever it lies (/dev/full is Z:\dev\full to Windows).
TEST_F(EndingNoteTest, AFileIsNamedAsGiven) {
  start();
  note_unit_name(err_, "/dev/full");
  ASSERT_TRUE(report(IoError::write_failure, err_, "refcif: " + err_.path + ": No space left"));
  EXPECT_TRUE(
      cif().ends_with("error during write, /dev/full: No space left, after 2 complete "
                      "blocks\r\n"))
      << cif();
}

// The title section is one item: the note goes before it, and what was sent of it goes.
TEST_F(EndingNoteTest, AnItemBegunIsCutBackToItsStart) {
  start();
  begin_item(cif_);
  send(cif_, "_publ_section_title\r\n");
  send(cif_, ";\r\n");
  ASSERT_TRUE(report(IoError::end_of_file, input_, input_detail(":3: the file ends")));
  EXPECT_EQ(cif(), "data_new7000001\r\n" + std::string(NOTE) +
                       "in.ref:3: the file ends, after 2 complete blocks\r\n");
}

TEST_F(EndingNoteTest, AnEndedItemStays) {
  start();
  begin_item(cif_);
  send(cif_, "_a\r\n");
  end_item(cif_);
  send(cif_, "_b 1\r\n");
  ASSERT_TRUE(report(IoError::end_of_file, input_, input_detail(":3: the file ends")));
  EXPECT_TRUE(cif().starts_with("data_new7000001\r\n_a\r\n_b 1\r\n# refcif")) << cif();
}

// Bytes beyond ASCII in an ASCII CIF, and control bytes anywhere, are written as \xNN.
TEST_F(EndingNoteTest, TheReasonIsWrittenAsTheCifIs) {
  for (const bool ascii : {false, true}) {
    files_.find("x.cif")->bytes.clear();
    start(ascii);
    ASSERT_TRUE(report(IoError::list_syntax, input_,
                       input_detail(":4:1: 'N\xc3\xa9' is not a number\x1b")));
    const std::string shown =
        ascii ? "'N\\xc3\\xa9' is not a number\\x1b" : "'N\xc3\xa9' is not a number\\x1b";
    EXPECT_NE(cif().find("in.ref:4:1: " + shown + ", after"), std::string::npos) << cif();
  }
}

// The CIF's own write refused: tried once, on a line of its own (the file may end inside a
// record), without a count, and nothing said of it on the console.
TEST_F(EndingNoteTest, TheCifsOwnRefusedWriteGetsAnUncountedNote) {
  start();
  send(cif_, "_cut");
  ASSERT_TRUE(report(IoError::write_failure, cif_, "refcif: " + cif_.path + ": File too large"));
  EXPECT_EQ(cif(), "data_new7000001\r\n_cut\r\n" + std::string(NOTE) +
                       "error during write, x.cif: File too large\r\n");
  EXPECT_EQ(files_.errors.find("the conversion ended after"), std::string::npos);
}

TEST_F(EndingNoteTest, OnceTheInputIsReadToItsEndOnlyTheCifsOwnRefusalGetsANote) {
  start();
  input_read_to_end();
  ASSERT_TRUE(report(IoError::write_failure, err_, "refcif: " + err_.path + ": File too large"));
  EXPECT_EQ(cif(), "data_new7000001\r\n");
  EXPECT_EQ(files_.errors.find("the conversion ended after"), std::string::npos);

  start();
  input_read_to_end();
  ASSERT_TRUE(report(IoError::write_failure, cif_, "refcif: " + cif_.path + ": File too large"));
  EXPECT_TRUE(cif().ends_with("error during write, x.cif: File too large\r\n")) << cif();
}

TEST_F(EndingNoteTest, OneNoteARunAndNoneOnceItStops) {
  start();
  ASSERT_TRUE(report(IoError::end_of_file, input_, input_detail(":3: the file ends")));
  const std::string once = cif();
  ASSERT_TRUE(report(IoError::end_of_file, input_, input_detail(":3: the file ends")));
  EXPECT_EQ(cif(), once);

  start();
  stop_ending_note();
  const std::string before = cif();
  ASSERT_TRUE(report(IoError::end_of_file, input_, input_detail(":3: the file ends")));
  EXPECT_EQ(cif(), before);
}

TEST_F(EndingNoteTest, OneCompleteBlockIsSaidInTheSingular) {
  start();
  note_complete_blocks(1);
  ASSERT_TRUE(report(IoError::end_of_file, input_, input_detail(":3: the file ends")));
  EXPECT_TRUE(cif().ends_with(", after 1 complete block\r\n")) << cif();
  EXPECT_TRUE(files_.errors.ends_with(": the conversion ended after 1 complete block\n"));
}

}  // namespace
}  // namespace refcif
