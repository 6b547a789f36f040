/*
 * Drives the diagnostics through their cycle of load, record and print, and compares the captured
 * terminal text with the expected layout, mostly character for character. A test writes small
 * source files, turns them into line records or stored segments, and records diagnostics against
 * those between DIAGNOST_INIT and DIAGNOST_EXIT. The message texts come from a small file that the
 * fixture writes before each test, so the shipped wording plays no part. Current directory,
 * NORK_DIR, terminal and REPORT_OPEN are process-wide state, which the fixture sets up before a
 * test and which must not leak into the next.
 */
#include "engine/diag/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/report.h"
#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

const std::string kHeader =
    std::string("============================ ") + "Diagnostics ===============================";
const std::string kFooter =
    std::string("============================ End of ") + "diagnostics ========================";
const std::string kRule = std::string(72, '-');
// Three records with the tags W, E and F. The first two characters of a record and the one after
// the colon are skipped, and the text ends at the percent sign. F runs over a line end on purpose:
// its text loads as "longtext".
const std::string kMessages =
    "01W: warned about @%\n"
    "02E: wrong@here%\n"
    "03F: long\n"
    "text%\n";

// The closing lines of a run with n diagnostics. The caller picks the singular wording with one;
// it is not derived from n.
std::string Total(int n, bool one) {
  return "Diagnostics TOTAL of: " + std::to_string(n) +
         (one ? " error or warning detected." : " errors or warnings detected.") + "\n\n" +
         kFooter + "\n\n";
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after the last hit, so overlapping matches would count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs in a temporary current directory (the segment store's file lands
// there), with NORK_DIR pointing at it and the terminal captured.
class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // The value is copied into a string at once, because the setenv below may invalidate the
    // pointer that getenv returned.
    if (const char* value = std::getenv("NORK_DIR")) saved_dir_ = value;
    setenv("NORK_DIR", dir_.path().c_str(), 1);
    dir_.Write("NORK_MSG.DAT", kMessages);
    SetTerminal(&out_);
    REPORT_OPEN = false;
    // The store must start after the change of directory, or its file would land in the directory
    // the tests were started from.
    FT_INIT();
    ST_INIT();
  }
  void TearDown() override {
    // The store is shut down while the temporary directory is still current, in the reverse order
    // of SetUp.
    ST_DONE();
    // The captured stream is a member and dies with the fixture, so the terminal must let go of it
    // here.
    SetTerminal(nullptr);
    if (saved_dir_) {
      setenv("NORK_DIR", saved_dir_->c_str(), 1);
    } else {
      unsetenv("NORK_DIR");
    }
    std::filesystem::current_path(old_cwd_);
  }

  // Registers a source file and reads all its lines.
  std::vector<LINE_RECORD> Source(const std::string& name, const std::string& content) {
    dir_.Write(name, content);
    EXPECT_EQ(FT_OPEN_SOURCE(MakeFileSpec(name)), 0);
    std::vector<LINE_RECORD> lines;
    while (!FT_END_OF_SOURCE()) {
      // A fresh record for each line; the copies in the vector are what the tests later hand to
      // DIAGNOST_ENTRY, after the source is closed.
      LINE_RECORD line{};
      FT_GET_LN(line);
      lines.push_back(line);
    }
    FT_CLOSE_SOURCE();
    return lines;
  }

  // Stores lines first..last (numbers from 1) as one segment.
  static ST_SEGMENT Store(const std::vector<LINE_RECORD>& lines, int first, int last) {
    // ST_PUT_SEG starts the segment with the first line and ST_PUT_LN appends the others. The
    // numbers count from 1 and the vector from 0: for 5 to 9, index 4 starts the segment and
    // indexes 5 to 8 follow. first must be at least 1 and last at most the number of lines.
    ST_SEGMENT seg = kEmptySegment;
    ST_PUT_SEG(lines[static_cast<size_t>(first - 1)], seg);
    for (int i = first; i < last; ++i) ST_PUT_LN(lines[static_cast<size_t>(i)], seg);
    return seg;
  }

  // A cleared record that points at no source line. With a segment it is harmless, as the segment
  // takes precedence; with an empty segment the diagnostic has no place and is refused.
  static LINE_RECORD NoLine() {
    LINE_RECORD line{};
    FT_CLEAR_LN(line);
    return line;
  }

  // Emptying the stream on each call lets a test tell what was printed while recording from what
  // DIAGNOST_EXIT printed.
  std::string TakeOutput() {
    std::string text = out_.str();
    out_.str("");
    return text;
  }

  const TEXT_LINE kNoArgument = MakeTextLine("");
  TempDir dir_;
  std::ostringstream out_;

 private:
  std::filesystem::path old_cwd_;
  // An optional keeps an unset NORK_DIR apart from one set to an empty value, so TearDown can
  // restore either state.
  std::optional<std::string> saved_dir_;
};

// With nothing recorded there is not even a header or a total of 0.
TEST_F(DiagnosticsTest, NothingRecordedPrintsNothing) {
  DIAGNOST_INIT();
  DIAGNOST_EXIT();
  EXPECT_EQ(TakeOutput(), "");
}

// The source line is printed without its outer blanks but with the two inside it: "    beta  gamma
// " gives "beta  gamma". The message has one blank after its last character, here "wrongXYZhere ".
TEST_F(DiagnosticsTest, ALineDiagnosticPrintsItsBlockAndTheSingularTotal) {
  const auto lines = Source("a.txt", "alpha\n    beta  gamma   \n");
  DIAGNOST_INIT();
  DIAGNOST_ENTRY(kError, "E", lines[1], kEmptySegment, MakeTextLine("XYZ"));
  DIAGNOST_EXIT();
  EXPECT_EQ(TakeOutput(), kHeader + "\n" +
                              "Error   in line    2 of file :a.txt\n"
                              "beta  gamma\n"
                              "wrongXYZhere \n"
                              "\n" +
                              kRule + "\n" + Total(1, true));
  EXPECT_EQ(kHeader.size(), 72u);
  EXPECT_EQ(kFooter.size(), 72u);
}

TEST_F(DiagnosticsTest, ASegmentDiagnosticListsItsLinesAndTakesPrecedence) {
  const auto lines = Source("b.txt", "1\n2\n3\n4\n  five\nsix\n\tseven\neight\nnine\nten\n");
  const ST_SEGMENT seg = Store(lines, 5, 9);
  DIAGNOST_INIT();
  DIAGNOST_ENTRY(kWarning, "W", lines[0], seg, kNoArgument);
  DIAGNOST_EXIT();
  EXPECT_EQ(TakeOutput(), kHeader + "\n" +
                              "Warning  between the lines  5 and  9 of file: b.txt\n"
                              "Source lines:\n"
                              "\n"
                              "five\nsix\nseven\neight\nnine\n"
                              "\n"
                              "warned about  \n"
                              "\n" +
                              kRule + "\n" + Total(1, true));
}

TEST_F(DiagnosticsTest, TheArgumentReplacesEveryAtSign) {
  struct Case {
    const char* message;
    const char* argument;
    const char* printed;
  };
  const Case cases[] = {
      {"one @ here", "abc", "one abc here "},
      {"@ twice @", "xy", "xy twice xy "},
      {"gone: @!", "", "gone: ! "},
      {"none", "abc", "none "},
  };
  const auto lines = Source("a.txt", "line\n");
  for (const Case& c : cases) {
    // The message file is rewritten for each case, and the DIAGNOST_INIT below must follow it to
    // load the new text.
    dir_.Write("NORK_MSG.DAT", std::string("01M: ") + c.message + "%\n");
    DIAGNOST_INIT();
    DIAGNOST_ENTRY(kWarning, "M", lines[0], kEmptySegment, MakeTextLine(c.argument));
    DIAGNOST_EXIT();
    // The match runs from the source line to the rule, so a stray character before or after the
    // message fails the case.
    EXPECT_NE(TakeOutput().find("\nline\n" + std::string(c.printed) + "\n\n" + kRule),
              std::string::npos)
        << c.message;
  }
}

TEST_F(DiagnosticsTest, BlocksComeInSourceOrderAcrossFilesKeepingRecordingOrder) {
  const auto a = Source("a.txt", "a1\na2\na3\n");
  const auto b = Source("b.txt", "b1\nb2\n");
  const ST_SEGMENT seg = Store(a, 2, 3);
  DIAGNOST_INIT();
  DIAGNOST_ENTRY(kError, "E", b[1], kEmptySegment, kNoArgument);
  DIAGNOST_ENTRY(kWarning, "W", a[2], kEmptySegment, kNoArgument);
  DIAGNOST_ENTRY(kError, "E", a[0], kEmptySegment, kNoArgument);
  DIAGNOST_ENTRY(kFailure, "F", a[2], kEmptySegment, kNoArgument);
  DIAGNOST_ENTRY(kError, "E", NoLine(), seg, kNoArgument);
  DIAGNOST_EXIT();
  const std::string out = TakeOutput();
  const std::vector<std::string> order = {
      "Error   in line    1 of file :a.txt", "Error    between the lines  2 and  3 of file: a.txt",
      "Warning in line    3 of file :a.txt", "Failure in line    3 of file :a.txt",
      "Error   in line    2 of file :b.txt",
  };
  // Each search starts behind the previous hit, so a block that is present but too early is not
  // found.
  size_t at = 0;
  for (const std::string& place : order) {
    const size_t found = out.find(place + "\n", at);
    ASSERT_NE(found, std::string::npos) << place << " in order, in\n" << out;
    at = found + 1;
  }
  EXPECT_NE(out.find("long"
                     "text \n"),
            std::string::npos)
      << "text joined over lines";
  EXPECT_TRUE(out.ends_with(Total(5, false)));
}

TEST_F(DiagnosticsTest, TheHundredAndFirstPrintsTheNoticeOnceAndIsLost) {
  const auto lines = Source("a.txt", "x\n");
  DIAGNOST_INIT();
  // The hundred that fit are recorded silently. The next one prints the notice at once, not at the
  // end of the run, and the four after it print nothing.
  for (int i = 0; i < 100; ++i) DIAGNOST_ENTRY(kWarning, "W", lines[0], kEmptySegment, kNoArgument);
  EXPECT_EQ(TakeOutput(), "");
  for (int i = 0; i < 5; ++i) DIAGNOST_ENTRY(kWarning, "W", lines[0], kEmptySegment, kNoArgument);
  EXPECT_EQ(TakeOutput(),
            "NORK detected more then 100 errors\n"
            "Only first 100 diagnostic messages will be generated\n");
  DIAGNOST_EXIT();
  const std::string out = TakeOutput();
  EXPECT_EQ(Occurrences(out, "Warning in line"), 100u);
  EXPECT_TRUE(out.ends_with(Total(100, false)));
}

// The refusal is printed during recording, with the tag padded to 25 characters: 16 of text and 9
// blanks. The refused diagnostic is not counted, so DIAGNOST_EXIT has nothing to print.
TEST_F(DiagnosticsTest, ADiagnosticThatPointsAtNothingIsRefused) {
  DIAGNOST_INIT();
  DIAGNOST_ENTRY(kError, "SCAN_FILES (2.3)", NoLine(), kEmptySegment, kNoArgument);
  EXPECT_EQ(TakeOutput(),
            "Internal error DIAG (1)... Call maintenance\n"
            "Troubles caused by an error detected by:  SCAN_FILES (2.3)         \n");
  DIAGNOST_EXIT();
  EXPECT_EQ(TakeOutput(), "");
}

// The three lines replace the whole block, including place and source line, but the diagnostic
// still counts in the total.
TEST_F(DiagnosticsTest, ATagWithoutMessageGivesTheThreeLines) {
  const auto lines = Source("a.txt", "x\n");
  DIAGNOST_INIT();
  DIAGNOST_ENTRY(kError, "GENMOD (2.1)", lines[0], kEmptySegment, kNoArgument);
  DIAGNOST_EXIT();
  EXPECT_EQ(TakeOutput(), kHeader + "\n" +
                              "system error DIAGNOST_EXIT  ..... call maintenance\n"
                              "Not able to generate diagnostic message.\n"
                              "DIAGNOST_EXIT was called by : GENMOD (2.1)             \n"
                              "\n" +
                              kRule + "\n" + Total(1, true));
}

TEST_F(DiagnosticsTest, WithoutMessageFileNoDiagnosticsAtAll) {
  const auto lines = Source("a.txt", "x\n");
  // Two ways to have no message file: a directory that does not exist, and a name that does not
  // fit, as 120 characters plus the 13 of "/NORK_MSG.DAT" make 133, one more than a FILE_SPEC
  // holds.
  for (const std::string& nork_dir : {dir_ / "missing", std::string(120, 'd')}) {
    setenv("NORK_DIR", nork_dir.c_str(), 1);
    DIAGNOST_INIT();
    EXPECT_EQ(TakeOutput(),
              "Error message file (logical name: NORK_MSG) not found.\n"
              "NoRK will continue without diagnostics\n"
              "\n")
        << nork_dir;
    DIAGNOST_ENTRY(kError, "E", lines[0], kEmptySegment, kNoArgument);
    // Even a diagnostic without a place is dropped silently here, where a loaded message file
    // would bring the refusal.
    DIAGNOST_ENTRY(kError, "E", NoLine(), kEmptySegment, kNoArgument);
    DIAGNOST_EXIT();
    EXPECT_EQ(TakeOutput(), "") << nork_dir;
  }
}

TEST_F(DiagnosticsTest, TheReportFileHoldsTheSameBlocksButNotTheTerminalOnlyLines) {
  const auto lines = Source("a.txt", "a1\na2\na3\n");
  const ST_SEGMENT seg = Store(lines, 1, 2);
  bool ok = false;
  int16_t code = -1;
  Text132 message = BlankText();
  OPEN_FILE(REPORT_TEXT, MakeFileSpec("NORK.RPT"), ok, code, message);
  ASSERT_TRUE(ok);
  REPORT_OPEN = true;
  DIAGNOST_INIT();
  DIAGNOST_ENTRY(kError, "E", lines[2], kEmptySegment, MakeTextLine("!"));
  DIAGNOST_ENTRY(kError, "E", NoLine(), kEmptySegment, kNoArgument);  // refused
  DIAGNOST_ENTRY(kWarning, "W", NoLine(), seg, kNoArgument);
  // Taken before DIAGNOST_EXIT so that the refusal, which goes to the terminal alone, stays out of
  // the comparison with the report.
  const std::string refused = TakeOutput();
  DIAGNOST_EXIT();
  // The flag is cleared before the file is closed, so nothing is directed to a closed report; the
  // file is read back only after closing.
  REPORT_OPEN = false;
  CLOSE_FILE(REPORT_TEXT, code);
  const std::string out = TakeOutput();
  EXPECT_NE(refused, "");
  EXPECT_NE(out.find("a1\na2\n"), std::string::npos);
  EXPECT_EQ(dir_.Read("NORK.RPT"), out);
}

// The second DIAGNOST_INIT discards the diagnostic recorded after the first, so the run ends as if
// nothing had happened.
TEST_F(DiagnosticsTest, InitForgetsThePreviousRun) {
  const auto lines = Source("a.txt", "x\n");
  DIAGNOST_INIT();
  DIAGNOST_ENTRY(kError, "E", lines[0], kEmptySegment, kNoArgument);
  DIAGNOST_INIT();
  DIAGNOST_EXIT();
  EXPECT_EQ(TakeOutput(), "");
}

}  // namespace
}  // namespace nork
