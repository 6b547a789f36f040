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

// Each test writes NORK.INI and a small document into a fresh directory, runs the engine there and
// judges the exit status, the printed text and the files left behind. The output is cut down
// before it is compared: ScanningPart takes the text between the two banners, and DiagnosticPlaces
// keeps the heading of each diagnostic, so that place, severity and order can be checked as one
// list. The first two tests start the engine through RunEngine; the last calls RunProgram itself
// because it adds --strict.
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
  // The line break is part of the search and the + 1 below skips it, so the result starts on the
  // line after the banner and keeps its own last line break.
  const size_t begin = out.find(kBusyScanning + "\n");
  const size_t end = out.find(kEndScanning);
  // The marker makes a failed comparison show that a banner is absent, where substr with npos as
  // its start would throw.
  if (begin == std::string::npos || end == std::string::npos) return "<no banners>";
  return out.substr(begin + kBusyScanning.size() + 1, end - begin - kBusyScanning.size() - 1);
}

// The first line of every diagnostic block, in the order printed.
std::vector<std::string> DiagnosticPlaces(const std::string& out) {
  std::vector<std::string> places;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // "Error" is padded to the width of "Warning ". The blanks and the capitalisation keep out
    // other lines, such as "ERROR checking source file:".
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
  // Diagnostics alone leave the status at 0 here; the last test shows an error giving 1 under
  // --strict.
  EXPECT_EQ(r.status, 0);
  // Only the file's name may stand between the banners, so the diagnostics have to be printed
  // outside them.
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
  // The total counts both kinds together: five errors and five warnings.
  EXPECT_NE(r.out.find("Diagnostics TOTAL of: 10 errors or warnings detected."), std::string::npos);
  // The first letter is left out so that the word is found with a capital or a small m.
  EXPECT_EQ(r.out.find("aintenance"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Internal error"), std::string::npos) << r.out;
  EXPECT_NE(dir.Read("NORK.RPT").find("\nScanning file: doc.txt\n"), std::string::npos);
  // The temporary file must be gone once the run has ended.
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

TEST(ScanRunTest, AMissingSourceFileStopsScanningBeforeItStarts) {
  TempDir dir;
  PrepareRun(dir, {"doc.txt", "nope.txt"});
  dir.Write("doc.txt", "(*** Main ***)\nx\n(*** ENDOF ***)\n");
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 2);
  // doc.txt comes first and is readable, yet no "Scanning file: doc.txt" appears: the sources are
  // checked before the first of them is scanned.
  EXPECT_EQ(ScanningPart(r.out),
            "ERROR checking source file:  nope.txt\n  No such file or directory\n");
  EXPECT_EQ(r.out.find("Busy analysing"), std::string::npos);
  EXPECT_NE(dir.Read("NORK.RPT").find("\nERROR checking source file:  nope.txt\n"),
            std::string::npos);
}

// A line that is longer than 132 characters is cut only when it loses more
// than blanks; a cut command line is still read as one. Each line stands
// inside a main stub (line 2) or opens the stub AB that fills the slot of the
// main stub (line 4); the run is strict.
TEST(ScanRunTest, LinesBeyond132CharactersAreCutOnlyWhenTheyLoseText) {
  // The blank at the end of each message counts, because the check below expects a line break
  // directly after it.
  const std::string code_too_long =
      "Code line is longer than 132 characters; only its first 132 are stored and generated. "
      "Break it into shorter lines. ";
  const std::string command_too_long =
      "Command line is longer than 132 characters; only its first 132 are read. Shorten it, "
      "continue options on a next line. ";
  const std::string no_right_bracket =
      "Line opens like a command line but does not end with the closing comment bracket; it is "
      "read as text. Close it or reword. ";
  const std::string main_line = "(*** Main # FILE \"out.txt\" ***)\n";
  // What out.txt holds where the slot AB was recognised. A row that expects this text shows that
  // its cut line was still read as a command.
  const std::string filled = "(*** AB ***)\nfilled\n(*** ENDOF ***)\n";
  auto x = [](size_t n) { return std::string(n, 'x'); };
  auto blanks = [](size_t n) { return std::string(n, ' '); };
  struct Row {
    std::string line;
    bool opens_stub;      // line 4 instead of line 2
    std::string place;    // the diagnostic's first line, "" for none
    std::string message;  // its text
    std::string module;   // out.txt between the main stub's command and END lines
    int status;
  };
  const std::string at2 = "Error   in line    2 of file :doc.txt";
  const std::string at4 = "Error   in line    4 of file :doc.txt";
  const std::string warning_at2 = "Warning in line    2 of file :doc.txt";
  // x(129) + blanks(10) + "y" has 140 characters: the first 132 are 129 x and three blanks, the y
  // is lost, hence the error, and the trailing blanks go too. x(125) + blanks(12) loses blanks
  // only and passes silently. Among the command lines, "(*** AB" has 7 characters, so 125 blanks
  // fill the 132 and the whole bracket is cut off, while 122 blanks leave " **" of it. With no
  // bracket anywhere the line is text: "(*** AB" and "(***ABC" bring a warning, the shorter
  // "(***AB" does not.
  const Row rows[] = {
      {x(131), false, "", "", x(131) + "\n", 0},
      {x(132), false, "", "", x(132) + "\n", 0},
      {x(133), false, at2, code_too_long, x(132) + "\n", 1},
      {x(134), false, at2, code_too_long, x(132) + "\n", 1},
      {x(125) + blanks(12), false, "", "", x(125) + "\n", 0},
      {x(131) + blanks(3), false, "", "", x(131) + "\n", 0},
      {x(132) + "\t", false, "", "", x(132) + "\n", 0},
      {x(131) + " \t\t ", false, "", "", x(131) + "\n", 0},
      {x(132) + "  y", false, at2, code_too_long, x(132) + "\n", 1},
      {x(129) + blanks(10) + "y", false, at2, code_too_long, x(129) + "\n", 1},
      {blanks(200) + "y", false, at2, code_too_long, "\n", 1},
      {"\t" + blanks(140) + "y", false, at2, code_too_long, "\n", 1},
      {blanks(140), false, "", "", blanks(131) + "\n", 0},
      // Command lines: closed within the 132, or cut before, inside and
      // after the blanks ahead of the closing bracket, or inside it.
      {"(*** AB ***)" + blanks(200), false, "", "", filled, 0},
      {"(*** AB" + blanks(125) + " ***)", false, at2, command_too_long, filled, 1},
      {"(*** AB" + blanks(122) + " ***)", false, at2, command_too_long, filled, 1},
      {"(*** AB" + blanks(123) + "***)", false, at2, command_too_long, filled, 1},
      {"(***AB" + blanks(126) + "C ***)", false, at2, command_too_long, filled, 1},
      {"(*** AB" + blanks(200), false, warning_at2, no_right_bracket, "(*** AB\n", 0},
      {"(***ABC" + blanks(200), false, warning_at2, no_right_bracket, "(***ABC\n", 0},
      {"(***AB" + blanks(200), false, "", "", "(***AB\n", 0},
      {"(***AB" + blanks(126) + "C ***)", true, at4, command_too_long,
       "(***AB***)\nfilled\n(*** ENDOF ***)\n", 1},
      {"(*** AB" + blanks(122) + " ***)", true, at4, command_too_long,
       "(*** AB" + blanks(121) + "***)\nfilled\n(*** ENDOF ***)\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    TempDir dir;
    PrepareRun(dir, {"doc.txt"});
    const std::string inside = row.opens_stub ? "(*** AB ***)" : row.line;
    const std::string opener = row.opens_stub ? row.line : "(*** AB ***)";
    dir.Write("doc.txt",
              main_line + inside + "\n(*** ENDOF ***)\n" + opener + "\nfilled\n(*** ENDOF ***)\n");
    testing::ProgramOptions options;
    options.args = {"--strict"};
    // RunProgram is called directly, so NORK_DIR is set here, to the directory that holds NORK_2.
    options.env = {{"NORK_DIR", std::filesystem::path(NORK_2_PATH).parent_path().string()}};
    const ProgramResult r = testing::RunProgram(NORK_2_PATH, dir.path().string(), options);
    EXPECT_EQ(r.status, row.status) << r.out;
    // The list must match exactly: one diagnostic where the row names a place, otherwise none.
    EXPECT_EQ(DiagnosticPlaces(r.out),
              row.place.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.place})
        << r.out;
    if (!row.place.empty()) {
      EXPECT_NE(r.out.find("\n" + row.message + "\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("Internal error"), std::string::npos) << r.out;
    // The whole file is compared, command lines included. In the last row the stub's line comes
    // out with its bracket complete and exactly 132 characters long: 7 + 121 + 4.
    EXPECT_EQ(dir.Read("out.txt"), main_line + row.module + "(*** ENDOF ***)\n");
  }
}

}  // namespace
}  // namespace nork
