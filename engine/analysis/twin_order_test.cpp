/*
 * Runs twin chains through ListNames and ORDER_TWINS and compares them with the chain read back
 * from the name list. Stubs are added to the fixture's stub list in scan order and get their
 * option flags set directly, which has to happen before ORDER_TWINS runs. The first test covers
 * the ordering rules as a table; the other two check what separator copies share with their
 * original and how the entry list is relinked when names are dropped.
 */
#include "engine/analysis/twin_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "engine/analysis/analyser.h"
#include "engine/analysis/analysis_test_fixture.h"

namespace nork {
namespace {

using ::testing::HasSubstr;
using TwinOrderTest = testing::AnalysisTest;

struct ChainCase {
  const char* scanned;  // labels of one name's stubs in scan order; ":" then D, L, T, S options
  const char* ordered;  // the chain afterwards, "*" after a separator copy; "" when dropped
};

// Flags are only ever switched on, so letters add up: "DL" sets DEFAULT_FLAG and LEADER_FLAG, and
// a letter outside D, L, T and S changes nothing.
void SetFlags(STUB& stub, std::string_view flags) {
  for (char flag : flags) {
    stub.options.DEFAULT_FLAG |= flag == 'D';
    stub.options.LEADER_FLAG |= flag == 'L';
    stub.options.TRAILER_FLAG |= flag == 'T';
    stub.options.SEPARATOR_FLAG |= flag == 'S';
  }
}

TEST_F(TwinOrderTest, ChainsAreOrderedByTheirOptions) {
  // In "T:T S:S A L:L" the first pass gives L S A T; S is then taken out and copied into both
  // gaps, giving L S* A S* T. Leaders are moved to the front one by one, which is why L2 ends
  // before L1.
  const ChainCase cases[] = {
      {"A B:D C", "A C"},
      {"B:D", "B"},
      {"D1:D D2:D", "D2"},  // the second DEFAULT twin is alone by its turn
      {"A B L:L", "L A B"},
      {"A L1:L L2:L", "L2 L1 A"},
      {"T:T A B", "A B T"},
      {"A T1:T T2:T B", "A B T1 T2"},
      {"A S:S B C", "A S* B S* C"},
      {"S:S A B", "A S* B"},
      {"A B S:S", "A B S"},
      {"A S1:S S2:S B", "A S1* S2 S1* B"},
      {"T:T S:S A L:L", "L S* A S* T"},
      {"A", "A"},
      {"L:L", ""},
      {"S:S", ""},
      {"L:L T:T", ""},
      // A twin with several positional options: DEFAULT, then LEADER, then TRAILER.
      {"A X:DL B", "A B"},
      {"X:DT A", "A"},
      {"A B X:LT", "X A B"},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.scanned);
    StartRun();
    std::istringstream tokens(c.scanned);
    for (std::string token; tokens >> token;) {
      const size_t colon = token.find(':');
      STUB* stub = AddStub("X", token.substr(0, colon));
      if (colon != std::string::npos) SetFlags(*stub, token.substr(colon + 1));
    }
    NAME_LIST names;
    NameIndex index;
    ListNames(list_, names, index);
    ORDER_TWINS(names);

    std::string ordered;
    if (names.first != nullptr) {
      EXPECT_EQ(names.first->next, nullptr);
      for (const STUB* stub = names.first->stub; stub != nullptr; stub = stub->twin) {
        const auto& copies = names.separator_copies;
        // Pointer identity tells a copy apart, since it carries its separator's label.
        const bool copy =
            std::any_of(copies.begin(), copies.end(),
                        [stub](const SEPARATOR_COPY& made) { return made.copy == stub; });
        ordered += (ordered.empty() ? "" : " ") + Label(stub) + (copy ? "*" : "");
      }
    }
    EXPECT_EQ(ordered, c.ordered);
    // The warning has to appear exactly when the chain was dropped and nothing was read back.
    const bool warned = Diagnostics().find("no plain twin") != std::string::npos;
    EXPECT_EQ(warned, ordered.empty());
  }
}

TEST_F(TwinOrderTest, SeparatorCopiesAreFreshStubsOutsideTheStubList) {
  STUB* a = AddStub("X", "A");
  STUB* separator = AddStub("X", "S");
  separator->options.SEPARATOR_FLAG = true;
  SLOT* slot = AddSlot(separator, "Y");
  AddStub("X", "B");
  AddStub("X", "C");
  NAME_LIST names;
  NameIndex index;
  ListNames(list_, names, index);
  ORDER_TWINS(names);

  // With S taken out, A B C has two gaps, so two copies are made.
  ASSERT_EQ(names.separator_copies.size(), 2u);
  const STUB* first_copy = a->twin;
  EXPECT_EQ(first_copy, names.separator_copies[0].copy);
  EXPECT_EQ(names.separator_copies[0].original, separator);
  EXPECT_EQ(names.separator_copies[1].original, separator);
  EXPECT_NE(first_copy, separator);
  EXPECT_NE(first_copy, names.separator_copies[1].copy);
  EXPECT_EQ(first_copy->slots, slot) << "a copy shares the slot records of its separator";
  EXPECT_EQ(separator->twin, nullptr);
  for (const STUB* stub = list_.first; stub != nullptr; stub = stub->next) {
    EXPECT_NE(stub, first_copy);
  }
}

// The names without a plain twin sit first, in the middle and last, so removal is tried at each
// place of the list, with one warning each.
TEST_F(TwinOrderTest, DroppedEntriesAreUnlinkedAndTheRestKeepTheirOrder) {
  STUB* l = AddStub("L");
  l->options.LEADER_FLAG = true;
  STUB* a = AddStub("A");
  STUB* t = AddStub("T");
  t->options.TRAILER_FLAG = true;
  STUB* b = AddStub("B");
  STUB* u = AddStub("");
  u->options.SEPARATOR_FLAG = true;
  NAME_LIST names;
  NameIndex index;
  ListNames(list_, names, index);
  ORDER_TWINS(names);

  ASSERT_NE(names.first, nullptr);
  EXPECT_EQ(names.first->stub, a);
  ASSERT_NE(names.first->next, nullptr);
  EXPECT_EQ(names.first->next->stub, b);
  EXPECT_EQ(names.first->next->next, nullptr);
  EXPECT_THAT(Diagnostics(), HasSubstr("Diagnostics TOTAL of: 3 errors or warnings detected."));
}

}  // namespace
}  // namespace nork
