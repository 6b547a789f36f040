#include "engine/scan/stub_builder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/scan/name_spelling.h"
#include "engine/scan/scan_test_support.h"
#include "engine/scan/source_scanner.h"

namespace nork {
namespace {

using testing::DescribeStubs;
using testing::PrintedDiagnostic;
using testing::SpText;

using StubBuilderTest = testing::ScanTest;

struct Row {
  const char* document;
  const char* stubs;
  std::vector<PrintedDiagnostic> diagnostics;
};

TEST_F(StubBuilderTest, StubsAndTheirSlotLists) {
  const Row rows[] = {
      // Leading record, slot, end record.
      {"(*** MAIN #FILE \"m.pas\" ***)\nprogram x;\n(*** BODY ***)\nend.\n(*** ENDOF ***)\n",
       "stub MAIN cmd=1 [FILE=m.pas]\n"
       " slot  cmd=- code=2\n"
       " slot BODY cmd=3 code=4\n"
       " slot ENDOF cmd=5 code=-\n",
       {}},
      // No leading record when a slot follows the command directly.
      {"(*** A ***)\n(*** B ***)\nx\n(*** ENDOF ***)\n",
       "stub A cmd=1\n slot B cmd=2 code=3\n slot ENDOF cmd=4 code=-\n",
       {}},
      // Only the end record; the END line's options are never read.
      {"(*** A ***)\n(*** ENDOF A #xyz #MULTIPLE ***)\n",
       "stub A cmd=1\n slot ENDOFA cmd=2 code=-\n",
       {}},
      // A QUICK stub ends at a blank line; an END line after it stands between stubs.
      {"(*** Q #QUICK ***)\na\nb\nc\n\n(*** ENDOF ***)\n",
       "stub Q cmd=1 [QUICK]\n slot  cmd=- code=2-4\n",
       {{"Warning SCAN_FILES (2.2)|", "line 6"}}},
      {"(*** Q #QUICK ***)\n\ntext\n", "stub Q cmd=1 [QUICK]\n", {}},
      // A command line in a QUICK stub opens the next stub; a blank line in
      // a stub that is not QUICK is code.
      {"(*** Q #QUICK ***)\na\n(*** R ***)\nb\n\n(*** ENDOF ***)\n",
       "stub Q cmd=1 [QUICK]\n slot  cmd=- code=2\n"
       "stub R cmd=3\n slot  cmd=- code=4-5\n slot ENDOF cmd=6 code=-\n",
       {}},
      {"(*** Q #QUICK ***)\n(*** R #QUICK ***)\nx\n\n",
       "stub Q cmd=1 [QUICK]\nstub R cmd=2 [QUICK]\n slot  cmd=- code=3\n",
       {}},
      // A bracketed line among code is dropped; a rule line is code.
      {"(*** A ***)\nx\n(** note **)\n(********)\ny\n(*** ENDOF ***)\n",
       "stub A cmd=1\n slot  cmd=- code=2-5(3)\n slot ENDOF cmd=6 code=-\n",
       {{"Warning BUILD_C_S (12)|", "line 3"}}},
      // Continuation lines: rule lines, and bracketed lines that extend the name.
      {"(*** Main ***)\n(** program **)\n(**********)\nx\n(*** ENDOF ***)\n",
       "stub MAINPROGRAM cmd=1-3\n slot  cmd=- code=4\n slot ENDOF cmd=5 code=-\n",
       {}},
      // After the driver's marker, bracketed lines carry options only ...
      {"(*** A #LEADER ***)\n(** more name #LI **)\n(*** ENDOF ***)\n",
       "stub A cmd=1-2 [LEADER LINENUMBER]\n slot ENDOF cmd=3 code=-\n",
       {{"Error SCAN_OPTIONS (3.2.4)|m", "lines 1-2"}}},
      // ... while a slot, or a stub in a QUICK chain, gathers name characters
      // until its next marker; those lines are also read for options.
      {"(*** A ***)\n(*** BODY #OPTIONAL ***)\n(** part two **)\n(** #MULTIPLE **)\n"
       "(*** ENDOF ***)\n",
       "stub A cmd=1\n slot BODYPARTTWO cmd=2-4 code=- [MULTIPLE OPTIONAL]\n"
       " slot ENDOF cmd=5 code=-\n",
       {{"Error SCAN_OPTIONS (3.2.4)|p", "lines 2-4"}}},
      {"(*** Q #QUICK ***)\n(*** R #LEADER ***)\n(** two **)\n(*** ENDOF ***)\n",
       "stub Q cmd=1 [QUICK]\nstub RTWO cmd=2-3 [LEADER]\n slot ENDOF cmd=4 code=-\n",
       {{"Error SCAN_OPTIONS (3.2.4)|t", "lines 2-3"}}},
      // The end of the file inside a stub: its last slot still has its
      // options read.
      {"(*** A ***)\nx\n(*** B #OPTIONAL #QUICK ***)\ny",
       "stub A cmd=1\n slot  cmd=- code=2\n slot B cmd=3 code=4 [OPTIONAL]\n",
       {{"Warning BUILD_C_S (22)|", "line 1"}, {"Error SCAN_OPTIONS (5b)|QUICK", "line 3"}}},
      {"(*** A #LEADER ***)\n(** #TRAILER **)",
       "stub A cmd=1-2\n",
       {{"Error SCAN_OPTIONS (5d)|", "lines 1-2"}, {"Warning BUILD_C_S (22)|", "lines 1-2"}}},
      {"(*** Q #QUICK ***)\nx\n", "stub Q cmd=1 [QUICK]\n slot  cmd=- code=2\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document);
    Restart();
    dir_.Write("doc.txt", row.document);
    EXPECT_EQ(Scan({"doc.txt"}), "Scanning file: doc.txt\n");
    EXPECT_EQ(DescribeStubs(list_), row.stubs);
    EXPECT_EQ(Diagnostics(), row.diagnostics);
  }
}

TEST_F(StubBuilderTest, ListLinksAndUntouchedFields) {
  dir_.Write("doc.txt", "(*** A ***)\n(*** B ***)\n(*** ENDOF ***)\n(*** C #QUICK ***)\n");
  Scan({"doc.txt"});
  ASSERT_NE(list_.first, nullptr);
  const STUB* stub = list_.first;
  int stubs = 0;
  for (; stub != nullptr; stub = stub->next) {
    ++stubs;
    EXPECT_EQ(stub->twin, nullptr);
    for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
      EXPECT_EQ(slot->stub, nullptr);
    }
    if (stub->next == nullptr) {
      EXPECT_EQ(list_.last, stub);
    }
  }
  EXPECT_EQ(stubs, 2);
}

// The name places of every command, read back from the store, hold the
// name the scan gathered, across continuation lines and past option
// markers; an end record's hold its name past the END string.
TEST_F(StubBuilderTest, NamePlacesHoldTheNamesTheScanGathered) {
  const char* documents[] = {
      "(*** Main ***)\n(** program **)\n(**********)\n(** part 2 **)\nx\n(*** ENDOF Main "
      "program part 2 ***)\n",
      "(*** A #LEADER ***)\n(** more name #LI **)\n(*** ENDOF ***)\n",
      "(*** A ***)\n(*** BODY #OPTIONAL ***)\n(** part two **)\n(** #MULTIPLE **)\n"
      "(** not name **)\n(*** ENDOF ***)\n",
      "(*** Q #QUICK ***)\n(*** R #LEADER ***)\n(** two **)\n(*** ENDOF R two ***)\n",
      "  (***   Indented  name ***)\n\t(**  goes\ton #x **)\n(*** END OF ***)\n",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    Restart();
    dir_.Write("doc.txt", document);
    Scan({"doc.txt"});
    const auto joined = [](ST_SEGMENT command, const std::vector<NamePlace>& places) {
      std::string name;
      size_t line = 0;
      for (const NamePlace& place : places) {
        EXPECT_TRUE(name.empty() || place.line > line) << "one place a line, in order";
        line = place.line;
        LINE_RECORD record{};
        ST_READ_LN(command.first + static_cast<int32_t>(place.line), record);
        name += ReducedName(
            std::string_view(record.text.data() + place.begin, place.end - place.begin));
      }
      return name;
    };
    for (const STUB* stub = list_.first; stub != nullptr; stub = stub->next) {
      EXPECT_EQ(joined(stub->command, NamePlacesOf(*stub, settings_)), SpText(stub->name));
      for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
        const bool end = slot->next == nullptr && SpText(slot->name).starts_with("ENDOF");
        std::string name = SpText(slot->name);
        if (end) name.erase(0, 5);
        EXPECT_EQ(joined(slot->command, NamePlacesOf(*slot, settings_, end)), name);
      }
    }
  }
  // Where the pieces stand: from the first name character to the last.
  Restart();
  dir_.Write("doc.txt", "(*** Print  the ***)\n(**   table #MULTIPLE **)\n(*** ENDOF ***)\n");
  Scan({"doc.txt"});
  ASSERT_NE(list_.first, nullptr);
  const std::vector<NamePlace> places = NamePlacesOf(*list_.first, settings_);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ((std::vector<size_t>{places[0].line, places[0].begin, places[0].end}),
            (std::vector<size_t>{0, 5, 15}));
  EXPECT_EQ((std::vector<size_t>{places[1].line, places[1].begin, places[1].end}),
            (std::vector<size_t>{1, 6, 11}));
}

// A stub's spelling is its first command line's text between the command
// characters and up to the option marker, with runs of blanks made one; a
// line that does not reduce to the whole name gives the reduced name.
TEST_F(StubBuilderTest, SpellingsAreTheNamesAsTheFirstLineWritesThem) {
  const std::pair<const char*, const char*> rows[] = {
      {"(*** Main program ***)\n", "Main program"},
      {"(***   Print  \t the   table ***)\n", "Print the table"},
      {"(*** read-the file.v2 #MULTIPLE ***)\n", "read-the file.v2"},
      {"(*** ** Starred * name ** ***)\n", "Starred * name"},
      {"(*** Main ***)\n(** program **)\n", "MAINPROGRAM"},
  };
  for (const auto& [document, spelling] : rows) {
    SCOPED_TRACE(document);
    Restart();
    dir_.Write("doc.txt", std::string(document) + "x\n(*** ENDOF ***)\n");
    Scan({"doc.txt"});
    ASSERT_NE(list_.first, nullptr);
    EXPECT_EQ(NameSpelling(list_.first->command, list_.first->name, settings_), spelling);
  }
}

}  // namespace
}  // namespace nork
