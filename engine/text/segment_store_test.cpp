/*
 * These tests drive the segment store through its public calls and compare the results with the
 * store file, the records read back and the terminal text. The store and the source file table are
 * process-wide, so the fixture initialises both before each test, inside a temporary directory. A
 * test builds a segment with ST_PUT_SEG and extends it with ST_PUT_LN; records may wait in a
 * buffer, so ST_FLUSH has to come before a look at the file. A stop of the run arrives as a
 * StopRun exception, with its message captured in terminal_.
 */
#include "engine/text/segment_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

constexpr const char* kStore = "NORK_SEG.TMP";

// Every test runs in its own current directory, where the store lives.
class SegmentStoreTest : public ::testing::Test {
 protected:
  // The directory is changed before ST_INIT because that call creates the store in the current
  // directory. FT_INIT puts the line counter back to 0, so line ids start from 1 in each test.
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_.path());
    SetTerminal(&terminal_);
    FT_INIT();
    ST_INIT();
  }
  // The terminal must let go of terminal_, and the process must leave the temporary directory,
  // before the fixture's members are destroyed.
  void TearDown() override {
    SetTerminal(nullptr);
    fs::current_path(home_);
  }

  // Marker and indent are taken in the opposite order to the record's fields: Line("m2", 4, 6) has
  // line id 4 and marker 6. The length is the whole text, with no trimming.
  static LINE_RECORD Line(std::string_view text, int32_t id, int16_t marker = 0,
                          int16_t indent = 0) {
    return LINE_RECORD{MakeText(text), indent, static_cast<int16_t>(text.size()), id, marker};
  }
  static uintmax_t StoreSize() { return fs::file_size(kStore); }

  fs::path home_;
  TempDir dir_;
  std::ostringstream terminal_;
};

TEST_F(SegmentStoreTest, RecordLayoutOnDisk) {
  ST_SEGMENT seg;
  ST_PUT_SEG(LINE_RECORD{MakeText("hello"), 0x0102, 5, 0x12345, 3}, seg);
  EXPECT_EQ(seg.first, 1);
  ST_FLUSH();
  const std::string bytes = dir_.Read(kStore);
  // Record 1 starts at offset 140, so one stored record makes a file of 2 * 140 bytes.
  ASSERT_EQ(bytes.size(), 280u);
  const std::string record = bytes.substr(140);
  EXPECT_EQ(record.substr(0, 132), std::string(TextOf(MakeText("hello"), 132)));
  // The four 16-bit fields stand low byte first: indent 0x0102, length 5, the low half 0x2345 of
  // the line id, and marker 3. The explicit count of 8 is needed because the literal contains zero
  // bytes, which would otherwise end the string early.
  EXPECT_EQ(record.substr(132), std::string("\x02\x01\x05\x00\x45\x23\x03\x00", 8));

  LINE_RECORD back{};
  ST_GET_FIRST_LN(seg, back);  // the full line id comes back
  EXPECT_EQ(back.line_id, 0x12345);
  EXPECT_EQ(back.indent, 0x0102);
  EXPECT_EQ(back.length, 5);
  EXPECT_EQ(back.marker_position, 3);
}

TEST_F(SegmentStoreTest, SegmentsGrowOnlyAtTheEndAndAStopKeepsTheRecords) {
  ST_SEGMENT a, b;
  ST_PUT_SEG(Line("a1", 1), a);
  ST_PUT_LN(Line("a2", 2), a);
  ST_PUT_LN(Line("a3", 3), a);
  EXPECT_EQ(ST_NUMBER_OF_LINES(a), 3);
  ST_PUT_SEG(Line("b1", 4), b);
  // Segment a ends at record 3 and b has taken record 4, so a can no longer grow with consecutive
  // records.
  EXPECT_THROW(ST_PUT_LN(Line("a4", 5), a), StopRun);
  EXPECT_EQ(terminal_.str(), "ST-PUT-LN: System Failure... Call maintenance.\n");
  ST_FLUSH();  // the run's stop path
  // Five records' space is the unused record 0 plus the four lines stored; the refused line added
  // nothing.
  EXPECT_EQ(StoreSize(), 140u * 5);
  EXPECT_EQ(dir_.Read(kStore).substr(140 * 4, 2), "b1");
}

TEST_F(SegmentStoreTest, ThirtyThousandRecordsAndNoMore) {
  ST_SEGMENT seg;
  ST_PUT_SEG(Line("x", 1), seg);
  for (int i = 2; i <= kMaxStoredLines; ++i) ST_PUT_LN(Line("x", i), seg);
  EXPECT_EQ(ST_NUMBER_OF_LINES(seg), kMaxStoredLines);
  // ST_PUT_SEG takes its segment by reference, so it gets a copy and seg still describes the full
  // store for the ST_PUT_LN check.
  ST_SEGMENT other = seg;
  EXPECT_THROW(ST_PUT_SEG(Line("y", 1), other), StopRun);
  EXPECT_THROW(ST_PUT_LN(Line("y", 1), seg), StopRun);
  EXPECT_EQ(terminal_.str(),
            "ST-PUT-SEG: Parameter Failure... Call maintenance.\n"
            "ST-PUT-LN: Parameter Failure... Call maintenance.\n");
  ST_FLUSH();  // the run's stop path
  EXPECT_EQ(StoreSize(), 140u * (kMaxStoredLines + 1));
}

// Leading whitespace that held a tab comes back from the store and goes to a
// module that keeps it; other modules get the indent as blanks.
TEST_F(SegmentStoreTest, LeadingWhitespaceComesBackAndGoesToModulesThatKeepIt) {
  // The indents are 8, 2 and 9 columns. In the third line the blank gives 1, the tab moves on to 8
  // and the last blank makes 9. The second line has only spaces before its text, so it has no
  // lead.
  dir_.Write("doc.txt", "\tx\n  y\n \t z\n");
  ASSERT_EQ(FT_OPEN_SOURCE(MakeFileSpec("doc.txt")), 0);
  ST_SEGMENT seg = kEmptySegment;
  for (int i = 0; i < 3; ++i) {
    LINE_RECORD line{};
    FT_GET_LN(line);
    if (i == 0) {
      ST_PUT_SEG(line, seg);
    } else {
      ST_PUT_LN(line, seg);
    }
  }
  FT_CLOSE_SOURCE();
  ST_FLUSH();
  LINE_RECORD back{};
  ST_READ_LN(seg.last, back);
  EXPECT_EQ(LeadOf(back), " \t ");
  struct Case {
    bool keep;
    int16_t extra;
    std::string module;
  };
  // With leads dropped and 2 extra, the lines get 8 + 2, 2 + 2 and 9 + 2 blanks. With leads kept
  // and -2, the third line loses just the one blank before its tab.
  const Case cases[] = {
      {true, 2, "  \tx\n    y\n   \t z\n"},
      {false, 2, "          x\n    y\n           z\n"},
      {true, -2, "\tx\ny\n\t z\n"},  // a move to the left takes blanks, never a tab
  };
  for (const Case& c : cases) {
    ASSERT_EQ(FT_OPEN_MODULE(MakeFileSpec("m.out")), 0);
    // This has to follow FT_OPEN_MODULE, which switches the keeping of leads off for each module.
    FT_KEEP_LEADS(c.keep);
    ST_WRITE_SEG(seg, c.extra, kTargetModule);
    ASSERT_TRUE(FT_CLOSE_MODULE());
    EXPECT_EQ(dir_.Read("m.out"), c.module) << c.keep << c.extra;
  }
}

TEST_F(SegmentStoreTest, NumberOfLinesAndValidity) {
  struct Case {
    int16_t first, last;
    int lines;  // -1: the run stops
  };
  // The count is last - first + 1. A count of 0 is an empty segment wherever it stands, as with
  // (4, 3); (5, 3) would give -1 and stops, as does a negative first record.
  const Case cases[] = {{0, -1, 0}, {5, 5, 1}, {4, 3, 0}, {2, 9, 8}, {5, 3, -1}, {-1, 3, -1}};
  for (const Case& c : cases) {
    const ST_SEGMENT seg{c.first, c.last};
    if (c.lines < 0) {
      terminal_.str("");
      EXPECT_THROW(ST_EMPTY_SEG(seg), StopRun);
      // The message names ST-NUMBER-OF-LINES although ST_EMPTY_SEG was called: the validity check
      // belongs to the count.
      EXPECT_EQ(terminal_.str(), "ST-NUMBER-OF-LINES: System Failure... Call maintenance.\n");
    } else {
      EXPECT_EQ(ST_NUMBER_OF_LINES(seg), c.lines) << c.first << "," << c.last;
      EXPECT_EQ(ST_EMPTY_SEG(seg), c.lines == 0);
    }
  }
  ST_SEGMENT empty{7, 7};
  ST_INIT_SEG(empty);
  EXPECT_TRUE(ST_EMPTY_SEG(empty));
}

TEST_F(SegmentStoreTest, CursorReadsFromTheFirstMarkedRecord) {
  ST_SEGMENT plain, marked;
  ST_PUT_SEG(Line("p1", 1), plain);
  ST_PUT_LN(Line("p2", 2), plain);
  ST_PUT_SEG(Line("m1", 3), marked);
  ST_PUT_LN(Line("m2", 4, 6), marked);
  ST_PUT_LN(Line("m3", 5), marked);
  ST_PUT_LN(Line("m4", 6, 2), marked);

  LINE_RECORD line = Line("before", 99, 0, 4);
  // The segment's first record, m1, has no marker and is passed over. After that ST_GET_LN returns
  // records with or without one, so m3 (id 5) follows m2.
  ST_GET_FIRST_LN(marked, line);
  EXPECT_EQ(TextOf(line.text, line.length), "m2");
  std::vector<int32_t> ids;
  for (int i = 0; i < 4; ++i) {
    ST_GET_LN(line);
    ids.push_back(line.line_id);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 0, 0}));

  line = Line("before", 99, 0, 4);
  ST_GET_FIRST_LN(plain, line);  // no marker: only the id changes
  EXPECT_EQ(line.line_id, 0);
  EXPECT_EQ(TextOf(line.text, line.length), "before");
  EXPECT_EQ(line.indent, 4);
  // The id is set to a non-zero value before each read so that a 0 can only come from the call.
  line.line_id = 99;
  ST_GET_LN(line);
  EXPECT_EQ(line.line_id, 0);

  ST_SEGMENT empty;
  ST_INIT_SEG(empty);
  line.line_id = 99;
  ST_GET_FIRST_LN(empty, line);
  EXPECT_EQ(line.line_id, 0);
  line.line_id = 99;
  ST_GET_LN(line);
  EXPECT_EQ(line.line_id, 0);
  EXPECT_EQ(terminal_.str(), "");
}

TEST_F(SegmentStoreTest, ReadingBeforeAnySegmentWasOpenedStops) {
  LINE_RECORD line{};
  // With no cursor set the read stops the run, unlike a read past a segment's end, which gives
  // line id 0.
  EXPECT_THROW(ST_GET_LN(line), StopRun);
  EXPECT_EQ(terminal_.str(), "ST-GET-LN: System Failure... Call maintenance.\n");
}

// Reads interleaved with writes see every record, whether it is still
// buffered, partly read back before or long written; a store in memory
// holds them all, up to its last, and leaves no file.
TEST_F(SegmentStoreTest, EveryStoredRecordReadsBackWhileTheStoreGrows) {
  for (const bool in_memory : {false, true}) {
    SCOPED_TRACE(in_memory ? "in memory" : "in the file");
    if (in_memory) {
      ST_DONE();
      ST_INIT_IN_MEMORY();
    }
    ST_SEGMENT seg;
    int32_t stored = 0;
    // These are running totals, not batch sizes: each round adds records to those already stored
    // and then reads back old and new ones.
    for (int32_t upto : {1, 300, 513, 520, 1100, 2500, int32_t{kMaxStoredLines}}) {
      while (stored < upto) {
        ++stored;
        // Ids above 70,000 do not fit in the record's 16 bits, so a lost high part would show.
        // Marker 1 lets ST_GET_FIRST_LN find any single record.
        const LINE_RECORD line = Line("line " + std::to_string(stored), stored + 70000, 1);
        if (stored == 1) {
          ST_PUT_SEG(line, seg);
        } else {
          ST_PUT_LN(line, seg);
        }
      }
      for (int32_t k : {stored, 1, stored / 2, stored - 1}) {
        // With one record stored, stored / 2 and stored - 1 are both 0, and there is no record 0
        // to read.
        if (k < 1) continue;
        LINE_RECORD back{};
        ST_GET_FIRST_LN(ST_SEGMENT{static_cast<int16_t>(k), static_cast<int16_t>(k)}, back);
        ASSERT_EQ(back.line_id, k + 70000) << "record " << k << " of " << stored;
        ASSERT_EQ(TextOf(back.text, back.length), "line " + std::to_string(k));
      }
      // The ends of segments within a block, across blocks, and up to the
      // records not yet written.
      for (const auto& [first, last] : {std::pair{1, 1},
                                        {60, 70},
                                        {63, 64},
                                        {64, 127},
                                        {64, 128},
                                        {500, 530},
                                        {1, stored},
                                        {stored / 2, stored}}) {
        if (first < 1 || last > stored) continue;
        int32_t first_id = 0;
        int32_t last_id = 0;
        ST_GET_LINE_ID_RANGE(ST_SEGMENT{static_cast<int16_t>(first), static_cast<int16_t>(last)},
                             first_id, last_id);
        ASSERT_EQ(first_id, first + 70000) << first << "-" << last << " of " << stored;
        ASSERT_EQ(last_id, last + 70000) << first << "-" << last << " of " << stored;
      }
    }
    LINE_RECORD back{};
    // The checks above moved the store's one cursor, so it is set to the whole segment again. This
    // call already reads record 1, hence the loop from 2.
    ST_GET_FIRST_LN(seg, back);
    for (int32_t k = 2; k <= stored; ++k) {
      ST_GET_LN(back);
      ASSERT_EQ(back.line_id, k + 70000);
    }
    EXPECT_THROW(ST_PUT_LN(Line("more", 1), seg), StopRun);
    ST_FLUSH();
    EXPECT_EQ(fs::exists(kStore), !in_memory);
  }
  // A store in a file again, after one in memory.
  ST_DONE();
  ST_INIT();
  ST_SEGMENT seg;
  ST_PUT_SEG(Line("x", 1), seg);
  for (int i = 2; i <= 600; ++i) ST_PUT_LN(Line("x", i), seg);
  ST_FLUSH();
  EXPECT_EQ(StoreSize(), 140u * 601);
}

TEST_F(SegmentStoreTest, SegmentsTraceBackToTheirSource) {
  dir_.Write("doc.txt", "one\n  two\nthree\nfour\n");
  ASSERT_EQ(FT_OPEN_SOURCE(MakeFileSpec("doc.txt")), 0);
  ST_SEGMENT seg;
  LINE_RECORD line;
  // The first line is read but not stored. It still takes line id 1, so the segment begins with id
  // 2.
  FT_GET_LN(line);
  FT_GET_LN(line);
  ST_PUT_SEG(line, seg);
  FT_GET_LN(line);
  ST_PUT_LN(line, seg);
  FT_GET_LN(line);
  ST_PUT_LN(line, seg);
  FT_CLOSE_SOURCE();

  EXPECT_EQ(ST_GET_LINE_ID(seg), 2);
  EXPECT_EQ(ST_GET_INDENT(seg), 2);
  EXPECT_EQ(ST_GET_LENGTH(seg), 3);
  FILE_SPEC spec;
  ST_GET_FILE_SPEC(seg, spec);
  EXPECT_EQ(spec, MakeFileSpec("doc.txt"));
  int32_t first = -1, last = -1;
  ST_GET_LINE_RANGE(seg, first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  ST_SEGMENT empty;
  ST_INIT_SEG(empty);
  ST_GET_LINE_RANGE(empty, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);

  // Terminal output is the bare text: neither the line's own indent of 2 nor the extra 3 appears.
  // Both empty segments write nothing.
  ST_WRITE_SEG(seg, 3, kTargetTerminal);
  ST_WRITE_SEG(empty, 3, kTargetTerminal);
  ST_WRITE_SEG(ST_SEGMENT{3, 2}, 3, kTargetTerminal);
  EXPECT_EQ(terminal_.str(), "two\nthree\nfour\n");
}

TEST_F(SegmentStoreTest, AFailedWriteIsTheDiskFullStop) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::remove(kStore);
  // /dev/full can be opened but refuses every write for lack of space, so the link lets ST_INIT
  // succeed and the first real write fail.
  fs::create_symlink("/dev/full", kStore);
  ST_INIT();
  ST_SEGMENT seg;
  ST_PUT_SEG(Line("x", 1), seg);
  EXPECT_THROW(ST_FLUSH(), StopRun);  // buffered records fail when written
  EXPECT_EQ(terminal_.str(),
            "Error: disk full. NoRK will stop. Take care of more disk space next time.\n");
  terminal_.str("");
  ST_INIT();
  const auto store_many = [&seg] {
    ST_PUT_SEG(Line("x", 1), seg);
    for (int i = 2; i <= 5000; ++i) ST_PUT_LN(Line("x", i), seg);
  };
  EXPECT_THROW(store_many(), StopRun);  // a full batch is written while storing
  EXPECT_EQ(terminal_.str(),
            "Error: disk full. NoRK will stop. Take care of more disk space next time.\n");
  ST_DONE();
}

TEST_F(SegmentStoreTest, InitReplacesAnOldStoreAndDoneErasesIt) {
  ST_SEGMENT seg;
  ST_PUT_SEG(Line("old", 1), seg);
  ST_FLUSH();
  ST_INIT();
  // Nothing of the old store is left, and the new one stays at 0 bytes until records are written
  // out. Numbering starts again too, so the next segment begins at record 1.
  EXPECT_EQ(StoreSize(), 0u);
  ST_PUT_SEG(Line("new", 1), seg);
  EXPECT_EQ(seg.first, 1);
  ST_DONE();
  EXPECT_FALSE(fs::exists(kStore));
}

}  // namespace
}  // namespace nork
