/*
 * Runs the scan over small documents written to a temporary directory and compares the terminal
 * text, the stub list and the diagnostics with what is expected. Scan starts from an empty list
 * and returns just the terminal text, so a test that wants the diagnostics asks for them after it.
 * The settings stay at their defaults, in which (*** A ***) is a command line and ENDOF ends a
 * stub.
 */
#include "engine/scan/source_scanner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/scan/scan_test_support.h"

namespace nork {
namespace {

using testing::DescribeStubs;
using testing::PrintedDiagnostic;

using SourceScannerTest = testing::ScanTest;

TEST_F(SourceScannerTest, NoSourceFilesPrintNothing) {
  EXPECT_EQ(Scan({}), "");
  EXPECT_EQ(list_.first, nullptr);
}

TEST_F(SourceScannerTest, AnyFailedCheckScansNothing) {
  dir_.Write("a.txt", "(*** A ***)\n(*** ENDOF ***)\n");
  // The second missing name shows that checking goes on after a failure; the readable a.txt still
  // gets no "Scanning file" line.
  EXPECT_EQ(Scan({"a.txt", "missing.txt", "a.txt", "gone"}),
            "ERROR checking source file:  missing.txt\n"
            "  No such file or directory\n"
            "ERROR checking source file:  gone\n"
            "  No such file or directory\n");
  EXPECT_EQ(list_.first, nullptr);
  EXPECT_EQ(list_.last, nullptr);
}

TEST_F(SourceScannerTest, LinesBetweenStubs) {
  dir_.Write("doc.txt",
             "Some documentation.\n"
             "(** an open comment\n"
             "(** some text **)\n"
             "(**********)\n"
             "(*** text **)\n"
             "(*** ENDOF ***)\n"
             "x := 1; (** note **)\n");
  EXPECT_EQ(Scan({"doc.txt"}), "Scanning file: doc.txt\n");
  EXPECT_EQ(list_.first, nullptr);
  const std::vector<PrintedDiagnostic> expected = {
      {"Warning SCAN_LINE (3a)|", "line 2"},   {"Error SCAN_FILES (2.3)|", "line 3"},
      {"Warning SCAN_LINE (4b)|", "line 5"},   {"Error SCAN_FILES (2.3)|", "line 5"},
      {"Warning SCAN_FILES (2.2)|", "line 6"}, {"Warning SCAN_LINE (3b)|", "line 7"},
  };
  EXPECT_EQ(Diagnostics(), expected);
}

// Prose after the first command line is passed over many lines at a time,
// and read a line at a time for a while after a try that passed over nothing:
// the lines after it keep their numbers, whatever the prose held (a blank
// line, a cut line, line ends with carriage returns, parentheses), and broken
// command lines in it are still found.
TEST_F(SourceScannerTest, LinesPassedOverKeepTheirNumbers) {
  dir_.Write("doc.txt",
             "(*** A ***)\n"
             "x\n"
             "(*** ENDOF ***)\n"
             "prose\n"
             "\n" +
                 std::string(200, 'y') +
                 "\n"
                 "prose\r\n"
                 "lone\r"
                 "more prose\n"
                 "a remark (in parentheses)\n"
                 "(** another open comment\n"
                 "(** an open comment\n"
                 "prose\n"
                 "x := 1; (** note **)\n"
                 "(*** B ***)\n"
                 "y\n"
                 "(*** ENDOF ***)\n");
  EXPECT_EQ(Scan({"doc.txt"}), "Scanning file: doc.txt\n");
  // The slot without a name or command is the leading record, made by the first code line after
  // the stub's header.
  EXPECT_EQ(DescribeStubs(list_),
            "stub A cmd=1\n slot  cmd=- code=2\n slot ENDOF cmd=3 code=-\n"
            "stub B cmd=15\n slot  cmd=- code=16\n slot ENDOF cmd=17 code=-\n");
  const std::vector<PrintedDiagnostic> expected = {
      {"Warning SCAN_LINE (3a)|", "line 11"},
      {"Warning SCAN_LINE (3a)|", "line 12"},
      {"Warning SCAN_LINE (3b)|", "line 14"},
  };
  EXPECT_EQ(Diagnostics(), expected);
}

TEST_F(SourceScannerTest, FilesInOrderAndAStubEndsWithItsFile) {
  dir_.Write("one.txt", "(*** A ***)\nx\n");
  dir_.Write("two.txt", "y\n(*** ENDOF ***)\n(*** B ***)\n(*** ENDOF ***)\n");
  EXPECT_EQ(Scan({"one.txt", "two.txt", "one.txt"}),
            "Scanning file: one.txt\nScanning file: two.txt\nScanning file: one.txt\n");
  // Stub B has no leading record, since its END line follows the header directly. The file named
  // twice gives two separate stubs.
  EXPECT_EQ(DescribeStubs(list_),
            "stub A cmd=1\n slot  cmd=- code=2\n"
            "stub B cmd=3\n slot ENDOF cmd=4 code=-\n"
            "stub A cmd=1\n slot  cmd=- code=2\n");
  const std::vector<PrintedDiagnostic> expected = {
      {"Warning BUILD_C_S (22)|", "line 1"},
      {"Warning SCAN_FILES (2.2)|", "line 2"},
      {"Warning BUILD_C_S (22)|", "line 1"},
  };
  EXPECT_EQ(Diagnostics(), expected);
}

}  // namespace
}  // namespace nork
