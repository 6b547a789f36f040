// End-to-end runs of NORK_2 over documents with faulty command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::ProgramResult;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kBusyScanning =
    "============================ Busy scanning =============================";
const std::string kEndScanning =
    "============================ End scanning ==============================";

// Default syntax, report to terminal and NORK.RPT, the given source files.
void PrepareRun(const TempDir& dir, const std::vector<std::string>& sources) {
  dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings(sources)));
}

ProgramResult RunEngine(const TempDir& dir) {
  return testing::RunEngineBeside(NORK_2_PATH, dir);
}

// The lines between the two scanning banners.
std::string ScanningPart(const std::string& out) {
  const size_t begin = out.find(kBusyScanning + "\n");
  const size_t end = out.find(kEndScanning);
  if (begin == std::string::npos || end == std::string::npos) return "<no banners>";
  return out.substr(begin + kBusyScanning.size() + 1, end - begin - kBusyScanning.size() - 1);
}

// The first line of every diagnostic block, in the order printed.
std::vector<std::string> DiagnosticPlaces(const std::string& out) {
  std::vector<std::string> places;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Warning ") || line.starts_with("Error   ")) places.push_back(line);
  }
  return places;
}

TEST(ScanRunTest, FaultyCommandLinesAreReportedInLineOrder) {
  TempDir dir;
  PrepareRun(dir, {"doc.txt"});
  dir.Write("doc.txt",
            "Introduction text.\n"                  // 1
            "(** an open comment\n"                 // 2  SCAN_LINE (3a)
            "(*** Main #QUICK #xyz ***)\n"          // 3  SCAN_OPTIONS (3.1.2)b
            "a := 1;\n"                             // 4
            "\n"                                    // 5  ends the QUICK stub
            "(*** ENDOF ***)\n"                     // 6  SCAN_FILES (2.2)
            "(** just text **)\n"                   // 7  SCAN_FILES (2.3)
            "(*** Body #MULTIPLE #INDENT 4 ***)\n"  // 8  (3.1.4), (5c), BUILD_C_S (22)
            "b := 2;\n"                             // 9
            "(** stray **)\n"                       // 10 BUILD_C_S (12)
            "(*** Part #DEFAULT ***)\n"             // 11 SCAN_OPTIONS (5b)
            "c := 3;\n"                             // 12
            "x := 1; (** note **)\n");              // 13 SCAN_LINE (3b)
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ScanningPart(r.out), "Scanning file: doc.txt\n");
  const std::vector<std::string> expected = {
      "Warning in line    2 of file :doc.txt",
      "Error    between the lines  3 and  3 of file: doc.txt",
      "Warning in line    6 of file :doc.txt",
      "Error   in line    7 of file :doc.txt",
      "Error    between the lines  8 and  8 of file: doc.txt",
      "Error    between the lines  8 and  8 of file: doc.txt",
      "Warning  between the lines  8 and  8 of file: doc.txt",
      "Warning in line   10 of file :doc.txt",
      "Error    between the lines 11 and 11 of file: doc.txt",
      "Warning in line   13 of file :doc.txt",
  };
  EXPECT_EQ(DiagnosticPlaces(r.out), expected) << r.out;
  EXPECT_NE(r.out.find("Diagnostics TOTAL of: 10 errors or warnings detected."), std::string::npos);
  EXPECT_EQ(r.out.find("aintenance"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Internal error"), std::string::npos) << r.out;
  EXPECT_NE(dir.Read("NORK.RPT").find("\nScanning file: doc.txt\n"), std::string::npos);
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

TEST(ScanRunTest, AMissingSourceFileStopsScanningBeforeItStarts) {
  TempDir dir;
  PrepareRun(dir, {"doc.txt", "nope.txt"});
  dir.Write("doc.txt", "(*** Main ***)\nx\n(*** ENDOF ***)\n");
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(ScanningPart(r.out),
            "ERROR checking source file:  nope.txt\n  No such file or directory\n");
  EXPECT_EQ(r.out.find("Busy analysing"), std::string::npos);
  EXPECT_NE(dir.Read("NORK.RPT").find("\nERROR checking source file:  nope.txt\n"),
            std::string::npos);
}

}  // namespace
}  // namespace nork
