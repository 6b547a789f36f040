/*
 * Checks stub expansion by comparing whole module texts, line counts and open-slot listings with
 * expected values. A test reads a small document into a list of lines, cuts segments from it by
 * line number, links stubs and slots by hand, and hands the main stub to a helper that opens the
 * module, expands into it and returns the file's contents. The document has to be read before
 * segments are cut from it. Expansion writes handed-down options into the records, so a stub
 * expanded twice starts the second time with values from the first. The padding of line-number
 * comments is tested directly, without the fixture.
 */
#include "engine/generate/stub_expander.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/generate/generate_test_fixture.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

// Builds stubs and slot lists by hand from the lines of a small document and
// expands them into a module file in a temporary directory.
class ExpandTest : public testing::GenerateTest {
 protected:
  // Reads the document; its lines are then known by their numbers from 1.
  void Document(std::string_view name, std::string_view text) {
    dir_.Write(name, text);
    // A fatal assertion leaves only this helper, not the calling test; after a failed open lines_
    // gains nothing.
    ASSERT_EQ(FT_OPEN_SOURCE(MakeFileSpec(name)), 0);
    while (!FT_END_OF_SOURCE()) {
      LINE_RECORD line;
      FT_GET_LN(line);
      // Lines are appended, so a second document in the same test continues the numbering unless
      // lines_ is cleared first.
      lines_.push_back(line);
    }
    FT_CLOSE_SOURCE();
  }

  // Document lines from..to stored as one segment.
  ST_SEGMENT Seg(int from, int to) {
    ST_SEGMENT seg;
    // The first line starts the segment and the loop extends it. Numbers count from 1 and the
    // vector from 0, hence the -1; at() throws for a line the document does not have.
    ST_PUT_SEG(lines_.at(static_cast<size_t>(from - 1)), seg);
    for (int i = from + 1; i <= to; ++i) ST_PUT_LN(lines_.at(static_cast<size_t>(i - 1)), seg);
    return seg;
  }
  ST_SEGMENT Seg(int line) { return Seg(line, line); }
  static ST_SEGMENT NoSeg() { return kEmptySegment; }

  static SP_STRING Str(std::string_view text) {
    SP_STRING s;
    SP_INIT_STR(s);
    for (char c : text) SP_ADD_CHAR(c, s);
    return s;
  }

  static STUB* Stub(ST_SEGMENT command, std::initializer_list<SLOT*> records) {
    STUB* stub = NewStub();
    stub->command = command;
    // The link always points at the pointer to be filled next: first the stub's slots, then each
    // record's next. Records are linked in place, not copied, so one record can stand in only one
    // list.
    SLOT** link = &stub->slots;
    for (SLOT* record : records) {
      *link = record;
      link = &record->next;
    }
    return stub;
  }
  // A main stub as the module generator hands it over: INDENT and COMMENT set.
  static STUB* Main(ST_SEGMENT command, std::string_view comment,
                    std::initializer_list<SLOT*> records) {
    STUB* stub = Stub(command, records);
    stub->options.INDENT_VALUE = Str("ON");
    stub->options.COMMENT_VALUE = Str(comment);
    return stub;
  }
  static SLOT* Record(std::string_view name, ST_SEGMENT command, ST_SEGMENT code,
                      STUB* filler = nullptr) {
    SLOT* slot = NewSlot();
    if (!name.empty()) slot->name = Str(name);
    slot->command = command;
    slot->code = code;
    // With a null filler the record takes the unfilled path, which writes its code and may list it
    // as open.
    slot->stub = filler;
    return slot;
  }
  static SLOT* Leading(ST_SEGMENT code) { return Record("", NoSeg(), code); }
  static SLOT* End(ST_SEGMENT command) { return Record("END", command, NoSeg()); }

  // Expands a main stub into the module file and returns its contents.
  std::string Expand(STUB* main) {
    EXPECT_EQ(FT_OPEN_MODULE(MakeFileSpec("module.out")), 0);
    state_ = EXPANSION_STATE{};
    // EXPAND_STUB first subtracts the command's own indent, so starting from that same indent
    // brings the main stub's lines to an extra of 0.
    state_.extra = ST_GET_INDENT(main->command);
    EXPAND_STUB(main, state_);
    EXPECT_TRUE(FT_CLOSE_MODULE());
    return dir_.Read("module.out");
  }

  std::vector<LINE_RECORD> lines_;
  // Kept as a member so that a test can read the counts after Expand returns; each Expand starts
  // it afresh.
  EXPANSION_STATE state_;
};

constexpr std::string_view kWorkedExample =
    "(*** M ***)\n"         // 1
    "p\n"                   // 2
    "  (*** X ***)\n"       // 3
    "r\n"                   // 4
    "(*** ENDOF M ***)\n"   // 5
    "(*** X ***)\n"         // 6
    "q\n"                   // 7
    "(*** ENDOF X ***)\n";  // 8

TEST_F(ExpandTest, WorkedExampleWithCommentOffAndOn) {
  struct Case {
    const char* comment;
    const char* module;
    int64_t lines;
  };
  for (const Case c : {Case{"OFF", "p\n  q\nr\n", 3},
                       Case{"ON",
                            "(*** M ***)\np\n  (*** X ***)\n  q\n  (*** ENDOF X ***)\nr\n"
                            "(*** ENDOF M ***)\n",
                            7}}) {
    SCOPED_TRACE(c.comment);
    // Without this, Seg(1) in the second case would still give a line of the first document.
    lines_.clear();
    FT_INIT();
    Document(std::string("doc") + c.comment, kWorkedExample);
    STUB* x = Stub(Seg(6), {Leading(Seg(7)), End(Seg(8))});
    STUB* m =
        Main(Seg(1), c.comment, {Leading(Seg(2)), Record("X", Seg(3), Seg(4), x), End(Seg(5))});
    EXPECT_EQ(Expand(m), c.module);
    EXPECT_EQ(state_.generated_lines, c.lines);
    EXPECT_EQ(state_.open_slots, 0);
    EXPECT_EQ(terminal_.str(), "");
    // The values handed down stay in the records.
    EXPECT_EQ(SP_VIEW(x->options.COMMENT_VALUE), c.comment);
    EXPECT_EQ(SP_VIEW(x->options.INDENT_VALUE), "ON");
  }
}

// Every twin of a filler starts at the slot's column; a filler with INDENT
// OFF keeps its stored indentation wherever the slot stands.
TEST_F(ExpandTest, TwinsShareTheSlotColumnAndIndentOffKeepsStoredIndent) {
  Document("doc",
           "(*** M ***)\n"      // 1
           "begin\n"            // 2
           "    (*** T ***)\n"  // 3
           "end\n"              // 4
           "(*** T ***)\n"      // 5
           "one\n"              // 6
           "  (*** T ***)\n"    // 7
           "    two\n"          // 8
           "(*** T ***)\n"      // 9
           " three\n");         // 10
  // The slot's column is 4, and each twin's own command indent is taken off it. For t1 that leaves
  // 4 - 0, so "one" stands at 4; for t2 it leaves 4 - 2 = 2, which added to the stored 4 puts
  // "two" at 6.
  STUB* t1 = Stub(Seg(5), {Leading(Seg(6))});
  STUB* t2 = Stub(Seg(7), {Leading(Seg(8))});
  STUB* t3 = Stub(Seg(9), {Leading(Seg(10))});
  // INDENT is handed down only into an empty value, so this OFF survives the slot's ON and "three"
  // keeps its stored single blank.
  t3->options.INDENT_VALUE = Str("OFF");
  t1->twin = t2;
  t2->twin = t3;
  STUB* m = Main(Seg(1), "OFF", {Leading(Seg(2)), Record("T", Seg(3), Seg(4), t1)});
  EXPECT_EQ(Expand(m), "begin\n    one\n      two\n three\nend\n");
  EXPECT_EQ(state_.generated_lines, 5);
}

TEST_F(ExpandTest, OpenSlotsAreListedOnceWithTheirHeaderOnTerminalAndReport) {
  Document("doc",
           "(*** M ***)\n"                 // 1
           "a\n"                           // 2
           "  (*** ONE ***)\n"             // 3
           "  (*** TWO # OPTIONAL ***)\n"  // 4
           "  (*** THREE ***)\n"           // 5
           "  (*** continued ***)\n"       // 6
           "b\n"                           // 7
           "  (*** LAST ***)\n");          // 8
  bool ok = false;
  int16_t code = 0;
  Text132 message = BlankText();
  OPEN_FILE(REPORT_TEXT, MakeFileSpec("NORK.RPT"), ok, code, message);
  ASSERT_TRUE(ok);
  // This global flag makes each open slot go to the report file as well as the terminal. It is
  // cleared again below, once the file is closed, so that later expansions do not write to it.
  REPORT_OPEN = true;
  SLOT* optional = Record("TWO", Seg(4), NoSeg());
  optional->options.OPTIONAL_FLAG = true;
  STUB* m = Main(Seg(1), "ON",
                 {Leading(Seg(2)), Record("ONE", Seg(3), NoSeg()), optional,
                  Record("THREE", Seg(5, 6), Seg(7)), Record("LAST", Seg(8), NoSeg())});
  const std::string module = Expand(m);
  CLOSE_FILE(REPORT_TEXT, code);
  REPORT_OPEN = false;

  // Open slots write their command (COMMENT is ON) and code to the module.
  EXPECT_EQ(module,
            "(*** M ***)\na\n  (*** ONE ***)\n  (*** TWO # OPTIONAL ***)\n  (*** THREE ***)\n"
            "  (*** continued ***)\nb\n  (*** LAST ***)\n");
  EXPECT_EQ(state_.generated_lines, 8);
  // OPTIONAL and the last record of the list are not listed.
  EXPECT_EQ(state_.open_slots, 2);
  // The header appears once, before the first entry. Entries lack their two stored blanks, a
  // command of two lines is listed whole, and an empty line follows each.
  const std::string listing =
      "The following open slots are found:\n\n"
      "(*** ONE ***)\n\n"
      "(*** THREE ***)\n(*** continued ***)\n\n";
  EXPECT_EQ(terminal_.str(), listing);
  EXPECT_EQ(dir_.Read("NORK.RPT"), listing);
}

TEST_F(ExpandTest, LineNumberOfTheMainStubDecidesForTheWholeModule) {
  Document("a.txt",
           "(*** M # FILE \"m1.out\" # LINENUMBER ***)\n"  // 1: 40 characters
           "  (*** S ***)\n"                               // 2
           "(*** ENDOF M ***)\n"                           // 3
           "(*** S ***)\n"                                 // 4
           "s\n");                                         // 5
  STUB* s = Stub(Seg(4), {Leading(Seg(5))});
  STUB* m = Main(Seg(1), "OFF", {Record("S", Seg(2), NoSeg(), s), End(Seg(3))});
  m->options.LINENUMBER_FLAG = true;
  // The text before the padding has 25 characters. M's command has 40, so blanks fill it to 37 and
  // the closing three characters end it at 40. S's command has only 11, so its comment is not
  // padded.
  EXPECT_EQ(Expand(m),
            "(** Line: 1   File: a.txt            **)\n"
            "  (** Line: 4   File: a.txt**)\n"
            "  s\n");
  EXPECT_EQ(state_.generated_lines, 3);

  // Set on the sub-stub but not on the main stub: no comments at all.
  m->options.LINENUMBER_FLAG = false;
  // LINENUMBER is overwritten on the way down even when already set, so M's false replaces this
  // true before S is expanded, and the flag reads false afterwards.
  s->options.LINENUMBER_FLAG = true;
  EXPECT_EQ(Expand(m), "  s\n");
  EXPECT_FALSE(s->options.LINENUMBER_FLAG);
}

TEST(LineNumberCommentTest, PaddedToTheCommandLineWhenThereIsRoom) {
  struct Case {
    int32_t line;
    std::string file;
    int16_t length;
    std::string comment;
  };
  const std::string long_file(100, 'f');
  // The text up to ABCDE has 26 characters and is padded only if that is at most the length minus
  // 4. Length 30 just passes and gets one blank; 29 fails, yet the bare comment is exactly 29
  // long.
  for (const Case& c : {
           Case{12, "ABCDE", 40, "(** Line: 12   File: ABCDE" + std::string(11, ' ') + "**)"},
           Case{12, "ABCDE", 30, "(** Line: 12   File: ABCDE" + std::string(1, ' ') + "**)"},
           Case{12, "ABCDE", 29, "(** Line: 12   File: ABCDE**)"},
           Case{12, "ABCDE", 20, "(** Line: 12   File: ABCDE**)"},
           Case{40000, "x", 0, "(** Line: 40000   File: x**)"},
           Case{7, long_file, 20, "(** Line: 7   File: " + long_file.substr(0, 80) + "**)"},
           Case{7, long_file, 132,
                "(** Line: 7   File: " + long_file.substr(0, 80) + std::string(29, ' ') + "**)"},
       }) {
    EXPECT_EQ(LineNumberComment(c.line, c.file, c.length), c.comment) << c.length;
  }
  // The comment is cut at 132 characters.
  EXPECT_EQ(LineNumberComment(1234567, long_file, 132).size(), 132u);
}

// A filler that is already being expanded further out would recurse without
// end: the slot is treated as open.
TEST_F(ExpandTest, ASlotThatWouldReenterItsOwnExpansionIsOpen) {
  Document("doc",
           "(*** M ***)\n"          // 1
           "  (*** A ***)\n"        // 2
           "(*** A ***)\n"          // 3
           "a\n"                    // 4
           "  (*** M ***)\n"        // 5
           "(*** ENDOF A ***)\n");  // 6
  STUB* m = Main(Seg(1), "OFF", {});
  STUB* a = Stub(Seg(3), {Leading(Seg(4)), Record("M", Seg(5), NoSeg(), m), End(Seg(6))});
  // M and A refer to each other, so M is created without slots and receives them once A exists.
  m->slots = Record("A", Seg(2), NoSeg(), a);
  m->slots->next = Record("END", NoSeg(), NoSeg());
  // M is still marked as expanding when A reaches its slot M, so the slot is listed instead of
  // entered. With COMMENT off and no code it adds nothing to the module, leaving only A's line at
  // column 2.
  EXPECT_EQ(Expand(m), "  a\n");
  EXPECT_EQ(state_.open_slots, 1);
  EXPECT_EQ(terminal_.str(), "The following open slots are found:\n\n(*** M ***)\n\n");
}

// Shared stubs multiply a module's lines; the count goes past 16 bits.
TEST_F(ExpandTest, LineCountsOfLargeModulesDoNotWrap) {
  std::string doc = "(*** A ***)\n(*** B ***)\n(*** C ***)\n(*** D ***)\n  (*** X ***)\n";
  for (int i = 0; i < 40; ++i) doc += "line\n";
  Document("doc", doc);
  // All ten slots share one filler. That is no re-entry, because the filler's expanding mark is
  // cleared before the next slot is reached.
  auto tenfold = [this](STUB* filler) {
    std::vector<SLOT*> slots;
    for (int i = 0; i < 10; ++i) slots.push_back(Record("X", Seg(5), NoSeg(), filler));
    for (size_t i = 0; i + 1 < slots.size(); ++i) slots[i]->next = slots[i + 1];
    return slots.front();
  };
  STUB* d = Stub(Seg(4), {Leading(Seg(6, 45))});
  STUB* c = Stub(Seg(3), {});
  c->slots = tenfold(d);
  STUB* b = Stub(Seg(2), {});
  b->slots = tenfold(c);
  STUB* a = Main(Seg(1), "OFF", {});
  a->slots = tenfold(b);
  const std::string module = Expand(a);
  // Ten slots on each of three levels give 1,000 copies of D's 40 lines, above the 32,767 that a
  // signed 16-bit count can hold.
  EXPECT_EQ(state_.generated_lines, 40'000);
  EXPECT_EQ(module.size(), 40'000u * 11);  // "      line": three slot levels of two columns
}

}  // namespace
}  // namespace nork
