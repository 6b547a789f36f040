#include "engine/scan/option_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scan/option_table.h"
#include "engine/scan/scan_test_support.h"

namespace nork {
namespace {

using testing::DescribeOptions;
using testing::PrintedDiagnostic;

class OptionScannerTest : public testing::ScanTest {
 protected:
  // Stores lines as one command, read and classified as the stub builder
  // does, and scans its options.
  OPTIONS ScanCommand(const std::vector<std::string>& lines, int16_t kind) {
    // Each line gets its own newline, because the loop below reads back exactly as many lines as
    // were given.
    std::string document;
    for (const std::string& line : lines) document += line + "\n";
    OpenSource(document);
    // Declared outside the loop so that what ClassifyLine leaves in it for one line is there when
    // the next is classified.
    SCAN_RESULT result{kEmptyString, CMD_LINE, false};
    SP_CLEAR_BUFFER();
    ST_SEGMENT command = kEmptySegment;
    for (size_t i = 0; i < lines.size(); ++i) {
      LINE_RECORD line = ReadLine();
      ClassifyLine(result, line, settings_);
      // The first line starts the segment and the others are added to it, so the scan sees them
      // all as one command.
      if (i == 0) {
        ST_PUT_SEG(line, command);
      } else {
        ST_PUT_LN(line, command);
      }
    }
    OPTIONS options = DefaultOptions();
    options.QUICK_FLAG = true;  // the scan starts from the default record
    SCAN_OPTIONS(options, command, settings_, kind);
    return options;
  }
};

// One command with its expected outcome. The options text follows DescribeOptions, which puts
// flags first and then INDENT, FILE and COMMENT, whatever order the command used.
struct Row {
  std::vector<std::string> lines;
  int16_t kind;
  const char* options;
  std::vector<const char*> diagnostics;  // "Error SCAN_OPTIONS (5a)|FILE"
};

TEST_F(OptionScannerTest, OptionsAndTheirDiagnostics) {
  // Misplaced options are reported in keyword table order, not in the order typed: #OPTIONAL
  // #MULTIPLE on a stub names MULTIPLE first. An empty argument after the bar is deliberate, as
  // for a lone marker, an unquoted file name or conflicting roles. Codes beginning 3.1 belong to
  // values on the keyword's own line, and those beginning 3.2 to values on a later line, except
  // 3.2.4, which is a word without a marker.
  const Row rows[] = {
      {{"(*** S ***)"}, kStubOptions, "", {}},
      {{"(*** S #q #li ***)"}, kStubOptions, "QUICK LINENUMBER", {}},
      {{"(*** S #OP #ov #S #t #D #M #C on #I off ***)"},
       kSlotCodeOptions,
       "MULTIPLE OPTIONAL INDENT=OFF COMMENT=ON",
       {"Error SCAN_OPTIONS (5b)|OVERRULE", "Error SCAN_OPTIONS (5b)|TRAILER",
        "Error SCAN_OPTIONS (5b)|SEPARATOR", "Error SCAN_OPTIONS (5b)|DEFAULT"}},
      {{"(*** S #o ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.1.2)a|o"}},
      {{"(*** S #l #QUICK ***)"}, kStubOptions, "QUICK", {"Error SCAN_OPTIONS (3.1.2)a|l"}},
      {{"(*** S #xyz #QUICK ***)"}, kStubOptions, "QUICK", {"Error SCAN_OPTIONS (3.1.2)b|xyz"}},
      {{"(*** S #QUICKQUICKQUICKQ ***)"},
       kStubOptions,
       "",
       {"Error SCAN_OPTIONS (3.1.2)b|QUICKQUICKQUICK"}},
      {{"(*** S # ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.1.2)a|"}},
      {{"(*** S #QUICK LINENUMBER ***)"}, kStubOptions, "QUICK", {"Error SCAN_OPTIONS (3.2.4)|L"}},
      {{"(*** S #LI.X ***)"}, kStubOptions, "LINENUMBER", {"Error SCAN_OPTIONS (3.2.4)|X"}},
      {{"(*** S #FILE ***)", "(** \"a.pas\" **)"}, kStubOptions, "FILE=a.pas", {}},
      {{"(*** S #FILE ***)", "(** a.pas **)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.2.1)b|"}},
      {{"(*** S #FILE ***)", "(** \"a.pas **)"},
       kStubOptions,
       "",
       {"Error SCAN_OPTIONS (3.2.1)a|a.pas"}},
      {{"(*** S #FILE \"My File.Pas\" ***)"}, kStubOptions, "FILE=My File.Pas", {}},
      {{"(*** S #FILE \"a.pas ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.1.3)a|a.pas "}},
      {{"(*** S #FILE a.pas #QUICK ***)"}, kStubOptions, "QUICK", {"Error SCAN_OPTIONS (3.1.3)b|"}},
      {{"(*** S #FILE \"\" ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (5a)|FILE"}},
      {{"(*** S #INDENT #QUICK ***)"},
       kStubOptions,
       "QUICK",
       {"Error SCAN_OPTIONS (3.1.1)|INDENT"}},
      {{"(*** S #INDENT on ***)"}, kStubOptions, "INDENT=ON", {}},
      {{"(*** S #INDENT once #COMMENT offset ***)"},
       kStubOptions,
       "INDENT=ONCE COMMENT=OFFSET",
       {}},
      {{"(*** S #INDENT 4 ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.1.4)|4"}},
      {{"(*** S #INDENT ***)", "(** off **)"}, kStubOptions, "INDENT=OFF", {}},
      {{"(*** S #INDENT ***)", "(** 4 **)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.2.2)|4"}},
      {{"(*** S #INDENT ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (5a)|INDENT"}},
      {{"(*** S #COMMENT pascal ***)"}, kStubOptions, "", {"Warning SCAN_OPTIONS (3.1.5)a|PASCAL"}},
      {{"(*** S #COMMENT OFF ***)"}, kStubOptions, "COMMENT=OFF", {}},
      {{"(*** S #COMMENT maybe ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.1.5)b|MAYBE"}},
      {{"(*** S #COMMENT ***)", "(** c **)"},
       kStubOptions,
       "",
       {"Warning SCAN_OPTIONS (3.2.3)a|C"}},
      {{"(*** S #COMMENT ***)", "(** Fortran77 **)"},
       kStubOptions,
       "",
       {"Error SCAN_OPTIONS (3.2.3)b|FORTRAN77"}},
      {{"(*** S #DEFAULT #MULTIPLE ***)"},
       kSlotHeaderOptions,
       "MULTIPLE",
       {"Error SCAN_OPTIONS (5b)|DEFAULT"}},
      {{"(*** S #QUICK #FILE \"x\" #OVERRULE #LEADER #LINENUMBER ***)"},
       kSlotCodeOptions,
       "LINENUMBER",
       {"Error SCAN_OPTIONS (5b)|QUICK", "Error SCAN_OPTIONS (5b)|FILE",
        "Error SCAN_OPTIONS (5b)|OVERRULE", "Error SCAN_OPTIONS (5b)|LEADER"}},
      {{"(*** S #OPTIONAL #MULTIPLE ***)"},
       kStubOptions,
       "",
       {"Error SCAN_OPTIONS (5c)|MULTIPLE", "Error SCAN_OPTIONS (5c)|OPTIONAL"}},
      {{"(*** S #LEADER #TRAILER ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (5d)|"}},
      {{"(*** S #FILE \"m.pas\" #DEFAULT ***)"},
       kStubOptions,
       "FILE=m.pas",
       {"Error SCAN_OPTIONS (5d)|"}},
      // The lines before the first marker carry the name only.
      {{"(*** S ***)", "(** QUICK **)", "(** #LEADER **)", "(** #OVERRULE **)"},
       kStubOptions,
       "OVERRULE LEADER",
       {}},
      // A valued option given again: the later value replaces the earlier.
      {{"(*** S #INDENT ON #INDENT OFF ***)"}, kStubOptions, "INDENT=OFF", {}},
      {{"(*** S #INDENT ON #COMMENT ON #INDENT OFF #FILE \"a\" #F \"b\" ***)"},
       kStubOptions,
       "INDENT=OFF FILE=b COMMENT=ON",
       {}},
      {{"(*** S #COMMENT ON #COMMENT 4 ***)"}, kStubOptions, "", {"Error SCAN_OPTIONS (3.1.5)b|4"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front());
    // Without a fresh run, the diagnostics of earlier rows would be printed again with this row's,
    // and its lines would not be the first ones read.
    Restart();
    const OPTIONS options = ScanCommand(row.lines, row.kind);
    EXPECT_EQ(DescribeOptions(options), row.options);
    const std::string where =
        row.lines.size() == 1 ? "line 1" : "lines 1-" + std::to_string(row.lines.size());
    std::vector<PrintedDiagnostic> expected;
    for (const char* d : row.diagnostics) expected.push_back({d, where});
    // Compared as a whole list, so an extra diagnostic or a changed order fails as surely as a
    // missing one.
    EXPECT_EQ(Diagnostics(), expected);
  }
}

TEST_F(OptionScannerTest, EmptyCommandGivesTheDefaultRecordWithoutChecks) {
  OPTIONS options = DefaultOptions();
  // MULTIPLE would be an error on a stub if it were checked. The empty description shows that the
  // old record was overwritten, and the empty list that no check ran on it.
  options.MULTIPLE_FLAG = true;
  SCAN_OPTIONS(options, kEmptySegment, settings_, kStubOptions);
  EXPECT_EQ(DescribeOptions(options), "");
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(OptionScannerTest, LookupKeyword) {
  struct Case {
    const char* word;
    int16_t result;
    const char* after;
  };
  // The single letters o and L fail because each begins two keywords: OPTIONAL and OVERRULE,
  // LEADER and LINENUMBER. The empty word begins them all. QUICKER and LINENUMBERS show that a
  // word may not run past the keyword it starts with.
  const Case cases[] = {
      {"q", 0, "QUICK"},
      {"Li", 0, "LINENUMBER"},
      {"SEPARATOR", 0, "SEPARATOR"},
      {"o", -1, "o"},
      {"L", -1, "L"},
      {"", -1, ""},
      {"QUICKER", 1, "QUICKER"},
      {"x", 1, "x"},
      {"LINENUMBERS", 1, "LINENUMBERS"},
  };
  for (const Case& c : cases) {
    KEYWORD word;
    word.fill(' ');
    // Copies no terminating zero, so the rest of the buffer keeps the blanks that mark the end of
    // the word.
    std::copy_n(c.word, std::strlen(c.word), word.begin());
    // 9 is none of the three results, so a lookup that failed to set it would show.
    int16_t result = 9;
    LOOKUP_KEYWORD(word, result);
    EXPECT_EQ(result, c.result) << c.word;
    // On a miss, after equals word, which checks that the buffer was left alone; on a hit it is
    // the full keyword. For the empty word this compares nothing, and only the result counts.
    EXPECT_EQ(std::string(word.data(), word.size()).substr(0, std::strlen(c.after)), c.after);
  }
}

// Each row of the keyword table sets its own field of the record, and the
// options are written back by name, FILE first and the valued words last.
TEST_F(OptionScannerTest, EachKeywordSetsItsFieldAndIsWrittenBack) {
  // text and describe differ for valued keywords: OptionsText writes INDENT ON, while
  // DescribeOptions gives INDENT=ON.
  struct Case {
    std::string_view name;
    const char* value;     // for a valued keyword
    const char* text;      // OptionsText
    const char* describe;  // the fields set
  };
  const Case cases[] = {
      {"QUICK", "", "QUICK", "QUICK"},
      {"MULTIPLE", "", "MULTIPLE", "MULTIPLE"},
      {"OPTIONAL", "", "OPTIONAL", "OPTIONAL"},
      {"FILE", "a b.pas", "FILE \"a b.pas\"", "FILE=a b.pas"},
      {"INDENT", "ON", "INDENT ON", "INDENT=ON"},
      {"COMMENT", "OFF", "COMMENT OFF", "COMMENT=OFF"},
      {"OVERRULE", "", "OVERRULE", "OVERRULE"},
      {"LEADER", "", "LEADER", "LEADER"},
      {"TRAILER", "", "TRAILER", "TRAILER"},
      {"SEPARATOR", "", "SEPARATOR", "SEPARATOR"},
      {"DEFAULT", "", "DEFAULT", "DEFAULT"},
      {"LINENUMBER", "", "LINENUMBER", "LINENUMBER"},
  };
  // A keyword added to the table fails here until it gets a case of its own.
  ASSERT_EQ(std::size(cases), kOptionKeywords.size());
  // Collects the options of every case, so that the last check sees the full written order, which
  // differs from table order: FILE is the fourth row but is written first.
  OPTIONS all = DefaultOptions();
  // Fills the record through the row's own member pointer. A row that pointed at another keyword's
  // field would then show up in DescribeOptions, which names the fields directly.
  auto set = [](OPTIONS& o, const OptionKeyword& keyword, std::string_view value) {
    if (keyword.flag != nullptr) {
      o.*keyword.flag = true;
    } else {
      for (const char c : value) SP_ADD_CHAR(c, o.*keyword.field);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int row = OptionIndex(c.name);
    ASSERT_GE(row, 0);
    // The value is empty for flags and only for them, which ties each case to the kind of its row.
    EXPECT_EQ(kOptionKeywords[row].value == OptionValue::kFlag, *c.value == '\0');
    EXPECT_FALSE(kOptionKeywords[row].help.empty());
    OPTIONS o = DefaultOptions();
    set(o, kOptionKeywords[row], c.value);
    set(all, kOptionKeywords[row], c.value);
    EXPECT_EQ(OptionsText(o), c.text);
    EXPECT_EQ(DescribeOptions(o), c.describe);
  }
  EXPECT_EQ(OptionsText(all),
            "FILE \"a b.pas\" QUICK MULTIPLE OPTIONAL OVERRULE LEADER TRAILER SEPARATOR DEFAULT "
            "LINENUMBER INDENT ON COMMENT OFF");
}

// What OptionsText writes, each keyword behind a marker, scans back to the
// same record, on a stub and on a slot.
TEST_F(OptionScannerTest, WrittenOptionsScanBack) {
  // MULTIPLE and OPTIONAL need a slot, while FILE, QUICK, OVERRULE and SEPARATOR need a stub, so
  // the cases use both kinds. Each text is already in written order, since it is compared
  // unchanged at the end.
  struct Case {
    std::string_view text;
    int16_t kind;
  };
  const Case cases[] = {
      {"FILE \"My File.pas\" QUICK OVERRULE LINENUMBER INDENT OFF COMMENT ON", kStubOptions},
      {"SEPARATOR INDENT ONCE", kStubOptions},
      {"MULTIPLE OPTIONAL LINENUMBER INDENT ON COMMENT OFF", kSlotCodeOptions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Restart();
    std::string command = "(*** S";
    for (size_t at = 0; at < c.text.size();) {
      // The last word has no blank after it; find then returns npos, and min brings that down to
      // the end of the text.
      const size_t end = std::min(c.text.find(' ', at), c.text.size());
      const std::string_view word = c.text.substr(at, end - at);
      // Only a full keyword name gets a marker. FILE "My File.pas" becomes #FILE "My File.pas":
      // the two halves of the name are no keywords, and the single blank between them is put back.
      command += OptionIndex(word) >= 0 ? " #" : " ";
      command += word;
      // Steps over the blank; after the last word this lies past the end and stops the loop.
      at = end + 1;
    }
    const OPTIONS options = ScanCommand({command + " ***)"}, c.kind);
    // Equal text alone would not be enough, because a scan can report a fault and still leave the
    // expected options.
    EXPECT_TRUE(Diagnostics().empty());
    EXPECT_EQ(OptionsText(options), c.text);
  }
}

}  // namespace
}  // namespace nork
