/*
 * Checks how stubs of one name are chained and how slots get their fillers. The first test calls
 * ListNames alone with an index of its own; the others build a stub list through the fixture, run
 * the whole of ANALYSE and read the links, flags and diagnostics it leaves. The MULTIPLE and
 * LEADER options are set by hand, since the fixture stores a command's text without reading it.
 * Terminal text has to be taken before Diagnostics(), which first discards what is there.
 */
#include "engine/analysis/analyser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/analysis/analysis_test_fixture.h"
#include "engine/analysis/twin_order.h"

namespace nork {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using AnalyserTest = testing::AnalysisTest;

std::vector<STUB*> EntryStubs(const NAME_LIST& names) {
  std::vector<STUB*> stubs;
  for (const NAME_ENTRY* entry = names.first; entry != nullptr; entry = entry->next) {
    stubs.push_back(entry->stub);
  }
  return stubs;
}

TEST_F(AnalyserTest, NameListHoldsFirstStubOfEachNameAndEveryUnnamedStub) {
  STUB* a1 = AddStub("A");
  STUB* unnamed1 = AddStub("");
  STUB* b = AddStub("B");
  STUB* a2 = AddStub("A");
  STUB* unnamed2 = AddStub("");
  STUB* a3 = AddStub("A");

  NAME_LIST names;
  NameIndex index;
  ListNames(list_, names, index);

  // The two unnamed stubs share the name "" yet keep separate entries and stay unchained, while a2
  // and a3 are reached only through the twin links that start at a1.
  EXPECT_EQ(EntryStubs(names), (std::vector<STUB*>{a1, unnamed1, b, unnamed2}));
  EXPECT_EQ(a1->twin, a2);
  EXPECT_EQ(a2->twin, a3);
  EXPECT_EQ(a3->twin, nullptr);
  EXPECT_EQ(b->twin, nullptr);
  EXPECT_EQ(unnamed1->twin, nullptr);
  EXPECT_EQ(unnamed2->twin, nullptr);
}

TEST_F(AnalyserTest, ASingleStubAnalysesQuietly) {
  STUB* only = AddMainStub("MAIN");
  AddSlot(only, "MISSING");
  ANALYSE(list_);
  EXPECT_EQ(only->twin, nullptr);
  EXPECT_EQ(only->slots->stub, nullptr);
  EXPECT_EQ(TakeTerminal(), "");
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(AnalyserTest, SlotsAreFilledWithTheHeadOfTheOrderedChain) {
  STUB* main = AddMainStub("MAIN");
  SLOT* to_a = AddSlot(main, "A", "(*** A # MULTIPLE ***)");
  to_a->options.MULTIPLE_FLAG = true;
  SLOT* to_b = AddSlot(main, "B");
  SLOT* leading = AddSlot(main, "");
  SLOT* end = AddSlot(main, "ENDOF");
  AddStub("A");
  STUB* a_leader = AddStub("A", "(*** A # LEADER ***)");
  a_leader->options.LEADER_FLAG = true;
  STUB* b = AddStub("B");
  STUB* unnamed = AddStub("");

  ANALYSE(list_);

  // ListNames enters the plain A, which comes first in the list. FillSlot reads the entry's stub
  // after ORDER_TWINS has run, so it finds the leader there instead.
  EXPECT_EQ(to_a->stub, a_leader);
  EXPECT_EQ(to_b->stub, b);
  EXPECT_EQ(leading->stub, nullptr)
      << "an unnamed slot is never filled, not even by " << Label(unnamed);
  EXPECT_EQ(end->stub, nullptr);
  EXPECT_EQ(Diagnostics(), "") << "a MULTIPLE slot takes twins without a diagnostic";
}

TEST_F(AnalyserTest, ASlotFilledByTwinsWithoutMultipleIsReportedOnceAndGetsMultiple) {
  STUB* main = AddMainStub("MAIN");
  SLOT* first = AddSlot(main, "A", "(*** A first ***)");
  STUB* inner = AddStub("INNER");
  SLOT* second = AddSlot(inner, "A", "(*** A second ***)");
  AddSlot(main, "INNER");
  AddStub("A");
  AddStub("A");

  ANALYSE(list_);

  EXPECT_TRUE(first->options.MULTIPLE_FLAG);
  EXPECT_TRUE(second->options.MULTIPLE_FLAG);
  const std::string report = Diagnostics();
  EXPECT_THAT(report, HasSubstr("Error    between the lines  2 and  2 of file: doc\n"
                                "Source lines:\n\n(*** A first ***)\n\nseveral fillers \n"));
  EXPECT_THAT(report, HasSubstr("(*** A second ***)\n\nseveral fillers \n"));
  EXPECT_THAT(report, HasSubstr("Diagnostics TOTAL of: 2 errors"));
}

TEST_F(AnalyserTest, ANameWithoutPlainTwinFillsNoSlot) {
  STUB* main = AddMainStub("MAIN");
  SLOT* slot = AddSlot(main, "L");
  STUB* leader = AddStub("L", "(*** L # LEADER ***)");
  leader->options.LEADER_FLAG = true;

  ANALYSE(list_);

  // ListNames did index L, but after ORDER_TWINS its entry holds no stub, so FillSlot returns
  // before it sets the link.
  EXPECT_EQ(slot->stub, nullptr);
  const std::string report = Diagnostics();
  EXPECT_THAT(report, HasSubstr("Warning  between the lines  3 and  3 of file: doc\n"
                                "Source lines:\n\n(*** L # LEADER ***)\n\nno plain twin \n"));
  EXPECT_THAT(report, Not(HasSubstr("several fillers")));
}

}  // namespace
}  // namespace nork
