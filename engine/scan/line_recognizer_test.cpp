/*
 * Drives ClassifyLine with tables of source lines, one table for each bracket syntax, and checks
 * the verdict, the collected name, the marker state and the warnings. CheckTable writes a table's
 * lines into one document and reads them back one by one, so row i is line i + 1 of the source.
 * Warnings are gathered over the whole table and compared once at the end.
 */
#include "engine/scan/line_recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scan/scan_test_support.h"

namespace nork {
namespace {

using testing::PrintedDiagnostic;

// The first two fields are the input; the rest is the expected outcome. A marker_position of 0
// means that this line set none, even when marker_seen_after is true because an earlier line had
// the marker.
struct Row {
  const char* line;
  bool marker_seen_before;
  LINE_CLASS line_class;
  const char* name;  // the collecting buffer afterwards
  int16_t marker_position;
  bool marker_seen_after;
  const char* warning;  // "" for none
};

class LineRecognizerTest : public testing::ScanTest {
 protected:
  // Classifies every row's line as the scanner's callers do, then compares
  // the outcome and the warnings, which are printed in line order.
  void CheckTable(const std::vector<Row>& rows) {
    std::string document;
    for (const Row& row : rows) document += std::string(row.line) + "\n";
    OpenSource(document);
    std::vector<PrintedDiagnostic> expected;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      LINE_RECORD line = ReadLine();
      SCAN_RESULT result{kEmptyString, CMD_LINE, row.marker_seen_before};
      // ClassifyLine leaves the buffer alone when it finds a line surely plain, so without this
      // the previous row's name would show up in a plain row.
      SP_CLEAR_BUFFER();
      ClassifyLine(result, line, settings_);
      std::string name;
      // Buffer positions count from 1, and the first NUL ends the name.
      for (int16_t j = 1; SP_GET_BUFFER_CHAR(j) != '\0'; ++j) name += SP_GET_BUFFER_CHAR(j);
      SCOPED_TRACE(row.line);
      EXPECT_EQ(result.line_class, row.line_class);
      EXPECT_EQ(name, row.name);
      EXPECT_EQ(line.marker_position, row.marker_position);
      EXPECT_EQ(result.marker_seen, row.marker_seen_after);
      if (*row.warning != '\0') {
        expected.push_back(
            {std::string("Warning ") + row.warning + "|", "line " + std::to_string(i + 1)});
      }
    }
    // Comparing the full list also catches a warning from a row that expects none.
    EXPECT_EQ(Diagnostics(), expected);
  }
};

// The brackets are (** and **), so the six characters of (****) are too short and (*****) is the
// shortest rule. In (**** **) the right bracket starts after position 6, and the search for a name
// passes the stars at 3 to 5 and stops at 6 without looking at the blank there: a rule. With the
// marker already seen the same line continues the options instead, and its name is not read. END
// alone stays a command because it is shorter than the END string.
TEST_F(LineRecognizerTest, DefaultSyntax) {
  CheckTable({
      {"(*** MAIN PROGRAM #QUICK ***)", false, CMD_LINE, "MAINPROGRAM", 19, true, ""},
      {"   (*** Main Program ***)", false, CMD_LINE, "MAINPROGRAM", 0, false, ""},
      {"(*** Main Program ***)", true, CMD_LINE, "MAINPROGRAM", 0, false, ""},
      {"(*** A.1 #x2 #y ***)", false, CMD_LINE, "A.1", 10, true, ""},
      {"(***  ***)", false, CMD_LINE, "", 0, false, ""},
      {"(*** ENDOF ***)", false, END_LINE, "ENDOF", 0, false, ""},
      {"(*** endof part 1 ***)", false, END_LINE, "ENDOFPART1", 0, false, ""},
      {"(*** END ***)", false, CMD_LINE, "END", 0, false, ""},
      {"(**********)", false, RULE_LINE, "", 0, false, ""},
      {"(*****)", false, RULE_LINE, "", 0, false, ""},
      {"(** some text **)", false, BRACKET_LINE, "SOMETEXT", 0, false, ""},
      {"(** #QUICK **)", false, BRACKET_LINE, "", 5, true, ""},
      {"(** #QUICK **)", true, BRACKET_LINE, "", 0, true, ""},
      {"(*** text **)", false, BRACKET_LINE, "TEXT", 0, false, "SCAN_LINE (4b)"},
      {"(** text ***)", false, BRACKET_LINE, "TEXT", 0, false, "SCAN_LINE (4a)"},
      {"(** text ***)", true, BRACKET_LINE, "", 0, true, "SCAN_LINE (4a)"},
      {"(**** **)", false, RULE_LINE, "", 0, false, "SCAN_LINE (4b)"},
      {"(**** **)", true, BRACKET_LINE, "", 0, true, "SCAN_LINE (4b)"},
      {"(** an open comment", false, PLAIN_LINE, "", 0, false, "SCAN_LINE (3a)"},
      {"x := 1; (** note **)", false, PLAIN_LINE, "", 0, false, "SCAN_LINE (3b)"},
      {"(*** Main ***]", false, PLAIN_LINE, "", 0, false, "SCAN_LINE (3a)"},
      {"(****)", false, PLAIN_LINE, "", 0, false, ""},
      {"plain text", false, PLAIN_LINE, "", 0, false, ""},
  });
}

TEST_F(LineRecognizerTest, SlashSyntaxWithAtSign) {
  UseSlashSyntax();
  CheckTable({
      {"/*@@ Main Program $QUICK @@*/", false, CMD_LINE, "MAINPROGRAM", 19, true, ""},
      {"/*@@ end of it @@*/", false, END_LINE, "ENDOFIT", 0, false, ""},
      {"/*@@ EN @@*/", false, CMD_LINE, "EN", 0, false, ""},
      {"/*@@@@@@*/", false, RULE_LINE, "", 0, false, ""},
      {"/*@ some text @*/", false, BRACKET_LINE, "SOMETEXT", 0, false, ""},
      {"/*@ $QUICK @*/", false, BRACKET_LINE, "", 5, true, ""},
      {"/* some text */", false, PLAIN_LINE, "", 0, false, ""},
      {"/*@@ text @*/", false, BRACKET_LINE, "TEXT", 0, false, "SCAN_LINE (4b)"},
      {"/*@ text @@*/", false, BRACKET_LINE, "TEXT", 0, false, "SCAN_LINE (4a)"},
      {"/*@ an open comment", false, PLAIN_LINE, "", 0, false, "SCAN_LINE (3a)"},
      {"x = 1; /* note @*/", false, PLAIN_LINE, "", 0, false, "SCAN_LINE (3b)"},
      {"(*** Main ***)", false, PLAIN_LINE, "", 0, false, ""},
  });
}

}  // namespace
}  // namespace nork
