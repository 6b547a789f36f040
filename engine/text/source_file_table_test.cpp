/*
 * Exercises reading sources, tracing lines back and writing modules against real files in a
 * temporary directory, with terminal output caught in a string stream. The table under test is
 * global to the process, so the fixture calls FT_INIT before and after each test, and loops that
 * need line ids from 1 call it again. Reading goes through ReadAll, which opens a file, reads
 * until FT_END_OF_SOURCE and closes it; module tests open, put lines, then close or abandon.
 * FT_INIT does not end serving or capture, so a test that turns one on sets it back to nullptr
 * itself.
 */
#include "engine/text/source_file_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/report.h"
#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class SourceFileTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTerminal(&terminal_);
    FT_INIT();
  }
  void TearDown() override {
    // Closes a source and abandons a module that a failed test left open, while dir_ still exists.
    FT_INIT();
    // The terminal pointer is global and must not outlast terminal_, which goes with the fixture.
    SetTerminal(nullptr);
  }

  FILE_SPEC Spec(std::string_view name) const { return MakeFileSpec(dir_ / name); }

  // Opens `bytes` as the source file and reads it to its end.
  std::vector<LINE_RECORD> ReadAll(std::string_view name, std::string_view bytes) {
    dir_.Write(name, bytes);
    EXPECT_EQ(FT_OPEN_SOURCE(Spec(name)), 0);
    std::vector<LINE_RECORD> lines;
    // The end is tested before each read: FT_GET_LN takes a line id even when nothing is left, so
    // an empty file must not reach it.
    while (!FT_END_OF_SOURCE()) {
      LINE_RECORD line;
      FT_GET_LN(line);
      lines.push_back(line);
    }
    EXPECT_EQ(FT_CLOSE_SOURCE(), 0);
    return lines;
  }

  static std::string Text(const LINE_RECORD& line) {
    // Only the first `length` characters are the line; behind them stand blanks and perhaps the
    // kept leading whitespace.
    return std::string(TextOf(line.text, line.length));
  }

  TempDir dir_;
  std::ostringstream terminal_;
};

TEST_F(SourceFileTableTest, IndentationAndTrimming) {
  struct Case {
    std::string source;
    int indent;
    std::string text;
    std::string lead = "";  // kept when it holds more than blanks
  };
  // A tab moves to the next multiple of 8. In the first case it gives 8 and the two spaces make
  // 10; in the second the space gives 1 and the tab adds 8 - 1 = 7. In "\t\t " the last blank is
  // not indentation, so the tabs give 16 and the text trims to nothing. A lone tab is itself the
  // last character and gives 0.
  const std::vector<Case> cases = {
      {"\t  x", 10, "x", "\t  "},
      {" \tx", 8, "x", " \t"},
      {"    x", 4, "x"},
      {"\t", 0, ""},
      {"\t\t ", 16, "", "\t\t"},
      {"   ", 2, ""},  // the last character is never indentation
      {" ", 0, ""},
      {"", 0, ""},
      {"\x01\x02"
       "a",
       2, "a", "\x01\x02"},
      {"  \x01"
       "a",
       3, "a", "  \x01"},  // spaces counted before the other blank
      {"ab \t \x7f", 0, "ab"},
      {"a\x0c", 0, "a\x0c"},  // form feed and escape are not blanks
      {"\x1b b", 0, "\x1b b"},
      {"\x0c \x1b", 0, "\x0c \x1b"},
  };
  for (const Case& c : cases) {
    // Starts the ids again, so that the single line of each case has id 1.
    FT_INIT();
    const std::vector<LINE_RECORD> lines = ReadAll("case.txt", c.source + "\n");
    ASSERT_EQ(lines.size(), 1u) << c.source;
    EXPECT_EQ(lines[0].indent, c.indent) << c.source;
    EXPECT_EQ(Text(lines[0]), c.text) << c.source;
    EXPECT_EQ(LeadOf(lines[0]), c.lead) << c.source;
    EXPECT_EQ(lines[0].line_id, 1);
    EXPECT_EQ(lines[0].marker_position, 0);
  }
}

TEST_F(SourceFileTableTest, LongLinesKeep132CharactersAndTheNextLineFollows) {
  // 200 characters in all. The first 132 are read: 3 blanks of indentation and 129 characters of
  // text, which are 100 a's and 29 b's. The other 68 are consumed with the CR LF, or the second
  // record would begin with them.
  const std::string long_line = "   " + std::string(100, 'a') + std::string(97, 'b');
  const std::vector<LINE_RECORD> lines = ReadAll("long.txt", long_line + "\r\nnext\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].indent, 3);
  EXPECT_EQ(Text(lines[0]), long_line.substr(3, 129));
  EXPECT_EQ(Text(lines[1]), "next");
  EXPECT_EQ(lines[1].line_id, 2);
}

TEST_F(SourceFileTableTest, TheLeadOfAFullLineStandsBehindItsText) {
  const std::string lead = "\t \t";
  // 3 + 128 + 3 = 134 characters, of which 132 are read. The lead takes 3 and the text 129, so
  // together they fill the field exactly and neither overwrites the other.
  const std::string long_line = lead + std::string(128, 'a') + "bbb";
  const std::vector<LINE_RECORD> lines = ReadAll("long.txt", long_line + "\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Text(lines[0]), std::string(128, 'a') + "b");  // 132 characters in all
  EXPECT_EQ(LeadOf(lines[0]), lead);
}

TEST_F(SourceFileTableTest, LineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR LF counts as one end, a lone CR or LF as one each, so "\n\n\r\n\r" after the a closes it
  // and gives three empty lines. An end at the very end of the file starts no further line, and a
  // last line without an end still counts.
  const std::vector<Case> cases = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\n\r\n\rb\n", {"a", "", "", "", "b"}},
      {"a\r\n", {"a"}},
      {"a\x1a"
       "b\nc\n",
       {"a"}},  // Ctrl-Z ends the line and the file
      {"\x1a"
       "abc",
       {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    FT_INIT();
    std::vector<std::string> texts;
    for (const LINE_RECORD& line : ReadAll("ends.txt", c.bytes)) texts.push_back(Text(line));
    EXPECT_EQ(texts, c.lines);
  }
}

TEST_F(SourceFileTableTest, LfAndCrLfFilesGiveTheSameRecords) {
  const std::string lf = "\tone  \n  two\n\nthree";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::vector<LINE_RECORD> a = ReadAll("lf.txt", lf);
  // Without this the second file's ids would go on from 5 and the comparison of line ids would
  // fail.
  FT_INIT();
  const std::vector<LINE_RECORD> b = ReadAll("crlf.txt", crlf);
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(Text(a[i]), Text(b[i]));
    // Compares all 132 characters, which includes trailing blanks and the tab kept at the end of
    // the field, both left out by Text.
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_EQ(a[i].indent, b[i].indent);
    EXPECT_EQ(a[i].line_id, b[i].line_id);
  }
}

TEST_F(SourceFileTableTest, LineIdsRunAcrossFilesAndTraceBack) {
  ReadAll("ten.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
  // The open fails before the table is changed, so the ids go on from 10 as if it had not been
  // tried.
  EXPECT_EQ(FT_OPEN_SOURCE(Spec("missing.txt")), ENOENT);  // takes no entry
  // Its entry has first id 11 and last id 10, an empty range that the lookup of id 11 must pass
  // over to reach five.txt.
  ReadAll("empty.txt", "");
  const std::vector<LINE_RECORD> five = ReadAll("five.txt", "a\nb\nc\nd\ne\n");
  // Now the last entry starts at 16 while the line counter stays at 15. Opening it also stores 15
  // as the last id of five.txt, which the lookup of 15 depends on.
  ReadAll("empty-last.txt", "");  // lines before an empty last document keep their files
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five.front().line_id, 11);
  EXPECT_EQ(five.back().line_id, 15);

  struct Case {
    int32_t id;
    const char* file;
    int32_t number;
  };
  for (const Case& c : {Case{1, "ten.txt", 1}, Case{10, "ten.txt", 10}, Case{11, "five.txt", 1},
                        Case{12, "five.txt", 2}, Case{15, "five.txt", 5}}) {
    LINE_RECORD line{};
    line.line_id = c.id;
    FILE_SPEC spec;
    FT_GET_FILE_SPEC(line, spec);
    EXPECT_EQ(spec, Spec(c.file)) << c.id;
    EXPECT_EQ(FT_GET_LINE_NUMBER(line), c.number) << c.id;
  }
}

TEST_F(SourceFileTableTest, LookupsOutsideTheLinesReadStop) {
  LINE_RECORD line{};
  line.line_id = 1;
  EXPECT_THROW(FT_GET_LINE_NUMBER(line), StopRun);  // no file registered
  ReadAll("two.txt", "a\nb\n");
  FILE_SPEC spec;
  // Two lines were read, so 3 is the first id past the counter; 0 is the id of a cleared line.
  for (int32_t id : {0, -1, 3}) {
    line.line_id = id;
    terminal_.str("");
    EXPECT_THROW(FT_GET_FILE_SPEC(line, spec), StopRun);
    EXPECT_EQ(terminal_.str(), "FT-GET-FILE-SPEC: System Failure... Call maintenance.\n");
    terminal_.str("");
    EXPECT_THROW(FT_GET_LINE_NUMBER(line), StopRun);
    EXPECT_EQ(terminal_.str(), "FT_GET_LINE_NUMBER: System Failure... Call maintenance.\n");
  }
}

TEST_F(SourceFileTableTest, OpenFailuresReturnCodesAndRegisterNothing) {
  EXPECT_EQ(FT_CHECK_SOURCE(Spec("missing")), ENOENT);
  // An empty specification gives an error code as a missing file does.
  EXPECT_NE(FT_CHECK_SOURCE(MakeFileSpec("")), 0);
  EXPECT_NE(FT_OPEN_SOURCE(MakeFileSpec("")), 0);
  dir_.Write("there.txt", "x\n");
  EXPECT_EQ(FT_CHECK_SOURCE(Spec("there.txt")), 0);
  LINE_RECORD line{};
  line.line_id = 1;
  // After two failed opens and one good check there is still no entry, so even id 1 has no file.
  EXPECT_THROW(FT_GET_LINE_NUMBER(line), StopRun);  // checking registers nothing
}

TEST_F(SourceFileTableTest, GetCharChecksThePosition) {
  LINE_RECORD line{};
  line.text = MakeText("abcd");
  line.length = 4;
  EXPECT_EQ(FT_GET_CHAR(line, 1), 'a');
  EXPECT_EQ(FT_GET_CHAR(line, 4), 'd');
  struct Case {
    int16_t i;
    const char* stop;
  };
  // The field width is checked before the line's length, so 133 stops with (a) although it is also
  // beyond 4. Position 5 lies in the field but behind the text and stops with (B).
  for (const Case& c : {Case{0, "FT-GET-CHAR (a): "}, Case{133, "FT-GET-CHAR (a): "},
                        Case{-3, "FT-GET-CHAR (a): "}, Case{5, "FT-GET-CHAR (B): "}}) {
    terminal_.str("");
    EXPECT_THROW(FT_GET_CHAR(line, c.i), StopRun);
    EXPECT_EQ(terminal_.str(), std::string(c.stop) + "System Failure... Call maintenance.\n");
  }
}

TEST_F(SourceFileTableTest, ClearLineKeepsTheText) {
  // The id 70000 does not fit in 16 bits; ids are held in 32.
  LINE_RECORD line{MakeText("keep"), 3, 4, 70000, 2};
  FT_CLEAR_LN(line);
  EXPECT_EQ(FT_GET_INDENT(line), 0);
  EXPECT_EQ(FT_GET_LENGTH(line), 0);
  EXPECT_EQ(FT_GET_LINE_ID(line), 0);
  EXPECT_EQ(FT_GET_MARKER_POS(line), 0);
  EXPECT_EQ(line.text, MakeText("keep"));
}

TEST_F(SourceFileTableTest, PutLineTargets) {
  const LINE_RECORD line{MakeText("code;"), 4, 5, 1, 0};
  ASSERT_EQ(FT_OPEN_MODULE(Spec("out.c")), 0);
  ASSERT_EQ(REPORT_TEXT.OpenWrite(dir_ / "report.txt"), 0);
  // Report output depends on this flag, not on whether REPORT_TEXT is open, so the test sets it by
  // hand.
  REPORT_OPEN = true;
  FT_PUT_LN(line, 2, kTargetModule);
  FT_PUT_LN(line, 2, kTargetTerminal);
  FT_PUT_LN(line, 2, 2);
  FT_PUT_LN(line, 2, kTargetReport);
  // A target that is none of the known ones writes nothing.
  FT_PUT_LN(line, 2, 7);
  // The file itself is still open here, which shows that the flag alone stops the next line.
  REPORT_OPEN = false;
  FT_PUT_LN(line, 2, kTargetReport);  // nothing while the report file is closed
  EXPECT_EQ(REPORT_TEXT.Close(), 0);
  EXPECT_TRUE(FT_CLOSE_MODULE());
  // Indent 4 and extra 2 give six blanks in the module. The terminal and the report get the text
  // without indentation.
  EXPECT_EQ(dir_.Read("out.c"), "      code;\n");
  EXPECT_EQ(terminal_.str(), "code;\ncode;\n");
  EXPECT_EQ(dir_.Read("report.txt"), "code;\n");
}

// The module file replaces its target only when it is complete.
class ModuleFileTest : public SourceFileTableTest {
 protected:
  // Leaves the module open, so that a test can look at the directory before it closes or abandons
  // the file.
  void Write(std::string_view name, std::string_view text) {
    ASSERT_EQ(FT_OPEN_MODULE(Spec(name)), 0);
    FT_PUT_LN(LINE_RECORD{MakeText(text), 0, static_cast<int16_t>(text.size()), 1, 0}, 0,
              kTargetModule);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order. Comparing the full list also reveals a temporary
    // file left behind.
    std::sort(names.begin(), names.end());
    return names;
  }
  void Age(std::string_view name) {
    // A day back, so that a rewrite would change the time visibly however coarse the file system's
    // clock is.
    fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - std::chrono::hours(24));
  }
  fs::file_time_type Time(std::string_view name) { return fs::last_write_time(dir_ / name); }
};

TEST_F(ModuleFileTest, NewFileAppearsOnlyAtClose) {
  Write("m.c", "int x;");
  EXPECT_FALSE(dir_.Exists("m.c"));
  EXPECT_TRUE(FT_CLOSE_MODULE());
  EXPECT_EQ(dir_.Read("m.c"), "int x;\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"m.c"});
}

TEST_F(ModuleFileTest, ChangedFileIsReplacedAndKeepsItsPermissions) {
  dir_.Write("m.c", "old\n");
  fs::permissions(dir_ / "m.c", fs::perms(0640));
  Write("m.c", "new");
  // The line has been put, but the target keeps its old bytes until the close.
  EXPECT_EQ(dir_.Read("m.c"), "old\n");
  EXPECT_TRUE(FT_CLOSE_MODULE());
  EXPECT_EQ(dir_.Read("m.c"), "new\n");
  EXPECT_EQ(fs::status(dir_ / "m.c").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(Names(), std::vector<std::string>{"m.c"});
}

TEST_F(ModuleFileTest, UnchangedFileIsLeftUntouched) {
  dir_.Write("m.c", "same\n");
  Age("m.c");
  const auto before = Time("m.c");
  Write("m.c", "same");
  EXPECT_TRUE(FT_CLOSE_MODULE());
  // Equal bytes alone would not tell an untouched file from one replaced by the same text; the
  // time does.
  EXPECT_EQ(Time("m.c"), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"m.c"});
}

// Captured modules hold the bytes the files would, and no file is written.
TEST_F(ModuleFileTest, CapturedModulesHoldTheFilesBytes) {
  const auto put = [](std::string_view text, int16_t indent, int16_t extra) {
    FT_PUT_LN(LINE_RECORD{MakeText(text), indent, static_cast<int16_t>(text.size()), 1, 0}, extra,
              kTargetModule);
  };
  const auto write_all = [&](std::string_view name) {
    ASSERT_EQ(FT_OPEN_MODULE(Spec(name)), 0);
    // 4 + 2 = 6 blanks go before the text. The empty line below gets 2 + 2 = 4 blanks and a line
    // feed in the capture, and the file must match that too.
    put("a;", 4, 2);
    put("b;", 0, -3);  // left of column 0: written at column 0
    put("", 2, 2);
    EXPECT_TRUE(FT_CLOSE_MODULE());
  };
  write_all("file.c");
  std::map<std::string, std::string> captured;
  // Must come before the module is opened, since FT_OPEN_MODULE chooses between memory and file.
  FT_CAPTURE_MODULES(&captured);
  write_all("memory.c");
  // Ends the capture while the map still exists; the table holds only a pointer to it.
  FT_CAPTURE_MODULES(nullptr);
  EXPECT_EQ(captured[dir_ / "memory.c"], dir_.Read("file.c"));
  EXPECT_EQ(Names(), std::vector<std::string>{"file.c"});
}

TEST_F(ModuleFileTest, AbandonedFileLeavesTheOldTarget) {
  dir_.Write("m.c", "old\n");
  Write("m.c", "half");
  FT_ABANDON_MODULE();
  EXPECT_EQ(dir_.Read("m.c"), "old\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"m.c"});
}

TEST_F(ModuleFileTest, ModulesThatCannotBeCreatedReturnACode) {
  EXPECT_EQ(FT_OPEN_MODULE(Spec("no/such/dir/m.c")), ENOENT);
  EXPECT_NE(FT_OPEN_MODULE(MakeFileSpec("")), 0);
  fs::create_directory(dir_ / "sub");
  EXPECT_EQ(FT_OPEN_MODULE(Spec("sub")), EISDIR);
  // The superuser is not held back by permission bits, so the EACCES case is tried only for other
  // users.
  if (::geteuid() != 0) {
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms(0500));
    EXPECT_EQ(FT_OPEN_MODULE(Spec("locked/m.c")), EACCES);
    fs::permissions(dir_ / "locked", fs::perms(0700));
  }
}

TEST_F(ModuleFileTest, DeviceTargetIsWrittenDirectlyAndAFailedWriteIsAFullDisk) {
  ASSERT_EQ(FT_OPEN_MODULE(MakeFileSpec("/dev/null")), 0);
  EXPECT_TRUE(FT_CLOSE_MODULE());
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::ostringstream terminal;
  SetTerminal(&terminal);
  ASSERT_EQ(FT_OPEN_MODULE(MakeFileSpec("/dev/full")), 0);
  // The put succeeds because the line only reaches the buffer. The flush inside FT_CLOSE_MODULE
  // meets the full device and stops the run.
  FT_PUT_LN(LINE_RECORD{MakeText("x"), 0, 1, 1, 0}, 0, kTargetModule);  // buffered
  EXPECT_THROW(FT_CLOSE_MODULE(), StopRun);
  // The local stream ends with this test, so the terminal is detached from it first.
  SetTerminal(nullptr);
  EXPECT_EQ(terminal.str(), std::string(kDiskFullLine) + "\n");
}

TEST_F(ModuleFileTest, SymbolicLinkStaysAndItsFileIsReplaced) {
  dir_.Write("real.c", "old\n");
  fs::create_symlink(dir_ / "real.c", dir_ / "link.c");
  Write("link.c", "new");
  EXPECT_TRUE(FT_CLOSE_MODULE());
  // The new bytes go to the file behind the link; replacing the link itself would leave real.c
  // old.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.c"));
  EXPECT_EQ(dir_.Read("real.c"), "new\n");
}

// An editor's unsaved text stands in for its file, also for a document
// that is not on disk, and is read with the file's rules (CR LF, the 132
// characters, digests); without the served texts the file is read again.
TEST_F(SourceFileTableTest, ServedSourcesAreReadInsteadOfTheirFiles) {
  dir_.Write("doc.txt", "on disk\n");
  // The keys are made with TextOf from the same specifications that are opened, because the lookup
  // needs an exact match.
  const std::map<std::string, std::string> texts = {
      {std::string(TextOf(Spec("doc.txt"))), "unsaved\r\n  edit\n"},
      {std::string(TextOf(Spec("new.txt"))), std::string(140, 'x')},
  };
  FT_SERVE_SOURCES(&texts);
  // Needed before the opens: whether a source gets a digest is settled when it is registered.
  FT_KEEP_DIGESTS(true);
  EXPECT_EQ(FT_CHECK_SOURCE(Spec("new.txt")), 0);
  std::vector<std::string> read;
  for (const char* name : {"doc.txt", "new.txt"}) {
    ASSERT_EQ(FT_OPEN_SOURCE(Spec(name)), 0);
    while (!FT_END_OF_SOURCE()) {
      LINE_RECORD line;
      FT_GET_LN(line);
      read.push_back(std::to_string(line.indent) + ":" + Text(line) +
                     (FT_LINE_CUT(line) ? " cut" : ""));
    }
    EXPECT_EQ(FT_CLOSE_SOURCE(), 0);
  }
  // Of the 140 x's the first 132 are kept and 8 are lost, which marks the line as cut.
  EXPECT_EQ(read, (std::vector<std::string>{"0:unsaved", "2:edit",
                                            "0:" + std::string(132, 'x') + " cut"}));
  ContentDigest unsaved;
  // The digest covers the bytes as served, with the CR LF and the leading blanks that the records
  // do not hold.
  unsaved.Add("unsaved\r\n  edit\n");
  EXPECT_EQ(FT_SOURCE_DIGESTS().at(0).digest, unsaved);
  FT_SERVE_SOURCES(nullptr);
  // new.txt was never on disk, so once serving ends it is missing.
  EXPECT_NE(FT_CHECK_SOURCE(Spec("new.txt")), 0);
  EXPECT_EQ(Text(ReadAll("doc.txt", "on disk\n").at(0)), "on disk");
}

}  // namespace
}  // namespace nork
