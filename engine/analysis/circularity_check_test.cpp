/*
 * Checks which cycles are reported, in what words, and which slot link is cut for each. Most tests
 * build a small structure, run ANALYSE and compare the whole terminal text with the trace backs
 * expected, so an extra or misplaced report fails too. The last test runs the steps of ANALYSE one
 * by one on random structures and compares the check with PlainSearch, a simpler search that keeps
 * its own copy of the slot links. That copy has to be taken after FillSlots and before
 * CHECK_CIRCULARITY, which cuts the real links.
 */
#include "engine/analysis/circularity_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/analysis/analyser.h"
#include "engine/analysis/analysis_test_fixture.h"
#include "engine/analysis/twin_order.h"

namespace nork {
namespace {

using CircularityTest = testing::AnalysisTest;

const std::string kDashes(72, '-');

// The terminal lines of one trace back: the slot that closed the cycle, then
// the stubs from the innermost outwards, the last one the main stub.
std::string TraceBack(const std::string& slot, const std::vector<std::string>& stubs) {
  std::string text = "Circularity detected !!! TRACE BACK:\nslot:\n" + slot + "\n\n";
  // Stops one short, because the last stub is the main stub and gets its own heading and dashes.
  // The list must therefore hold at least one stub.
  for (size_t i = 0; i + 1 < stubs.size(); ++i) text += "Stub:\n" + stubs[i] + "\n\n";
  return text + "Main stub:\n" + stubs.back() + "\n" + kDashes + "\n\n";
}

TEST_F(CircularityTest, ACycleBelowAMainStubIsTracedBackAndCut) {
  STUB* m = AddMainStub("M", "(*** M # FILE m.pas ***)");
  SLOT* m_to_a = AddSlot(m, "A", "(*** A from M ***)");
  STUB* a = AddStub("A");
  SLOT* a_to_b = AddSlot(a, "B", "(*** B from A ***)");
  STUB* b = AddStub("B");
  SLOT* b_to_a = AddSlot(b, "A", "(*** A from B ***)");
  // Has to come before ANALYSE: the trace back is copied to the report only while REPORT_OPEN is
  // set.
  OpenReport();

  ANALYSE(list_);

  EXPECT_EQ(TakeTerminal(), TraceBack("(*** A from B ***)",
                                      {"(*** B ***)", "(*** A ***)", "(*** M # FILE m.pas ***)"}));
  // The empty line that ends each level goes to the terminal only, so here "Stub:" follows
  // directly on the command before it.
  EXPECT_EQ(CloseReport(),
            "Circularity detected !!! TRACE BACK:\nslot:\n(*** A from B ***)\n\n"
            "Stub:\n(*** B ***)\nStub:\n(*** A ***)\n"
            "Main stub:\n(*** M # FILE m.pas ***)\n" +
                kDashes + "\n");
  EXPECT_EQ(m_to_a->stub, a);
  EXPECT_EQ(a_to_b->stub, b);
  EXPECT_EQ(b_to_a->stub, nullptr);
  // A mark left behind would make a later check stop early at that stub or take it for part of a
  // cycle.
  EXPECT_EQ(m->mark | a->mark | b->mark, 0);
}

TEST_F(CircularityTest, AMainStubFillingItsOwnSlotLosesThatLink) {
  STUB* m = AddMainStub("M");
  SLOT* self = AddSlot(m, "M", "(*** M again ***)");
  ANALYSE(list_);
  EXPECT_EQ(TakeTerminal(), TraceBack("(*** M again ***)", {"(*** M ***)"}));
  EXPECT_EQ(self->stub, nullptr);
}

TEST_F(CircularityTest, EachOfTwoCyclesGetsItsOwnTraceBack) {
  STUB* m = AddMainStub("M");
  AddSlot(m, "A");
  AddSlot(m, "B");
  STUB* a = AddStub("A");
  AddSlot(a, "A", "(*** A in A ***)");
  STUB* b = AddStub("B");
  AddSlot(b, "M", "(*** M in B ***)");
  ANALYSE(list_);
  // Cutting the link in A restarts the search from M. A now ends without a cycle, and the search
  // goes on to B, whose slot leads back to M; the second trace back gets a header of its own.
  EXPECT_EQ(TakeTerminal(), TraceBack("(*** A in A ***)", {"(*** A ***)", "(*** M ***)"}) +
                                TraceBack("(*** M in B ***)", {"(*** B ***)", "(*** M ***)"}));
}

TEST_F(CircularityTest, ACycleThroughASecondTwinIsFoundLikeAnyOther) {
  STUB* m = AddMainStub("M");
  AddSlot(m, "X", "(*** X # MULTIPLE ***)")->options.MULTIPLE_FLAG = true;
  AddStub("X", "(*** X first ***)");
  STUB* second = AddStub("X", "(*** X second ***)");
  SLOT* back = AddSlot(second, "X", "(*** X in X ***)");
  back->options.MULTIPLE_FLAG = true;
  ANALYSE(list_);
  // The slot in the second X is filled with the first X, the head of the chain. That one has no
  // slots, so the search moves on to its twin, the second X, which is already on the path. The cut
  // drops the link to the head and with it the whole chain.
  EXPECT_EQ(TakeTerminal(), TraceBack("(*** X in X ***)", {"(*** X second ***)", "(*** M ***)"}));
  EXPECT_EQ(back->stub, nullptr);
}

TEST_F(CircularityTest, SharedSubStubsAndStubsOutsideMainStubsAreNotReported) {
  STUB* m = AddMainStub("M");
  AddSlot(m, "A");
  AddSlot(m, "B");
  AddSlot(AddStub("A"), "C");
  AddSlot(AddStub("B"), "C");
  AddSlot(AddStub("C"), "D");
  STUB* loop = AddStub("LOOP");  // no main stub reaches it
  AddSlot(loop, "LOOP");
  AddStub("D");
  ANALYSE(list_);
  // C is reached through A and again through B, but it has left the path by the second visit, so
  // sharing is not taken for a cycle.
  EXPECT_EQ(TakeTerminal(), "");
  EXPECT_NE(loop->slots->stub, nullptr);
}

// Generation expands every main stub, also one that heads no entry of the
// name list: a cycle below it is reported and cut as well.
TEST_F(CircularityTest, MainStubsThatHeadNoEntryAreSearchedToo) {
  AddMainStub("M", "(*** M first ***)");
  STUB* twin = AddMainStub("M", "(*** M second ***)");
  AddSlot(twin, "A");
  SLOT* back = AddSlot(AddStub("A"), "M", "(*** M # MULTIPLE ***)");
  back->options.MULTIPLE_FLAG = true;
  STUB* dropped = AddMainStub("D", "(*** D # LEADER ***)");  // its entry is removed
  dropped->options.LEADER_FLAG = true;
  AddSlot(dropped, "E");
  SLOT* self = AddSlot(AddStub("E"), "E", "(*** E in E ***)");

  ANALYSE(list_);

  // Both reports come from the pass over the stub list, so they follow its order. The first M
  // heads the entry and has no slots, so its own search prints nothing.
  EXPECT_EQ(TakeTerminal(),
            TraceBack("(*** M # MULTIPLE ***)", {"(*** A ***)", "(*** M second ***)"}) +
                TraceBack("(*** E in E ***)", {"(*** E ***)", "(*** D # LEADER ***)"}));
  EXPECT_EQ(back->stub, nullptr);
  EXPECT_EQ(self->stub, nullptr);
}

// A separator copy on the path of a cycle is left marked when the trace back
// unwinds through it; it must not look like a cycle to a later search.
TEST_F(CircularityTest, SeparatorCopiesOnACyclePathDoNotFakeALaterCycle) {
  STUB* m1 = AddMainStub("M1");
  SLOT* m1_to_x = AddSlot(m1, "X", "(*** X # MULTIPLE ***)");
  m1_to_x->options.MULTIPLE_FLAG = true;
  AddStub("X", "(*** X a ***)");
  STUB* separator = AddStub("X", "(*** X # SEPARATOR ***)");
  separator->options.SEPARATOR_FLAG = true;
  AddSlot(separator, "Y");
  AddStub("X", "(*** X b ***)");
  SLOT* y_to_x = AddSlot(AddStub("Y"), "X", "(*** X from Y # MULTIPLE ***)");
  y_to_x->options.MULTIPLE_FLAG = true;
  STUB* m2 = AddMainStub("M2");
  SLOT* m2_to_x = AddSlot(m2, "X", "(*** X from M2 # MULTIPLE ***)");
  m2_to_x->options.MULTIPLE_FLAG = true;

  ANALYSE(list_);

  EXPECT_EQ(TakeTerminal(), TraceBack("(*** X from Y # MULTIPLE ***)",
                                      {"(*** Y ***)", "(*** X # SEPARATOR ***)", "(*** M1 ***)"}));
  EXPECT_EQ(y_to_x->stub, nullptr);
  EXPECT_NE(m1_to_x->stub, nullptr);
  // Were the separator copy still marked, the search from M2 would meet it as if it were on the
  // path, report a cycle and cut this link.
  EXPECT_NE(m2_to_x->stub, nullptr);
}

// The search as first written: every stub entered afresh on every path. The
// check must print and cut exactly what it prints and cuts.
class PlainSearch {
 public:
  // Copies the slot links as they stand, so it must be built before the check cuts them. The
  // labels are kept by reference and must outlive the object.
  PlainSearch(const STUB_LIST& list, const NAME_LIST& names,
              const std::map<int16_t, std::string>& labels)
      : labels_(labels) {
    for (STUB* stub = list.first; stub != nullptr; stub = stub->next) stubs_.push_back(stub);
    // Separator copies are not in the stub list, but the search passes through them as twins, and
    // filler_.at() throws for a slot that was not recorded.
    for (const SEPARATOR_COPY& made : names.separator_copies) stubs_.push_back(made.copy);
    for (STUB* stub : stubs_) {
      for (SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
        filler_.try_emplace(slot, slot->stub);
      }
    }
    std::unordered_set<const STUB*> heads;
    // The starting order must match the check's: main stubs that head an entry first, then the
    // others in stub-list order. An earlier start may cut a link that a later one would have
    // followed.
    for (const NAME_ENTRY* entry = names.first; entry != nullptr; entry = entry->next) {
      heads.insert(entry->stub);
      if (IsMain(entry->stub)) starts_.push_back(entry->stub);
    }
    for (STUB* stub = list.first; stub != nullptr; stub = stub->next) {
      if (IsMain(stub) && !heads.contains(stub)) starts_.push_back(stub);
    }
  }

  void Run() {
    for (const STUB* start : starts_) {
      ClearAll();
      found_ = reported_ = false;
      Search(start);
    }
  }

  const std::string& output() const { return out_; }
  const STUB* filler(const SLOT* slot) const { return filler_.at(slot); }

 private:
  static bool IsMain(const STUB* stub) { return !SP_EMPTY_STR(stub->options.FILE_NAME); }
  void ClearAll() { marked_.clear(); }
  void Line(const std::string& text) { out_ += text + "\n"; }

  // Walks a shared stub again on each path that leads to it, with no note of stubs already found
  // free of cycles. Once found_ is set, each caller prints its level and returns, until a main
  // stub ends the trace back.
  void Search(const STUB* r) {
    if (marked_.contains(r)) {
      found_ = true;
      return;
    }
    marked_.insert(r);
    for (const SLOT* q = r->slots; q != nullptr; q = q->next) {
      const STUB* f = filler_.at(q);
      if (f == nullptr) continue;
      Search(f);
      for (const STUB* t = f->twin; t != nullptr && !found_; t = t->twin) Search(t);
      if (found_) {
        Trace(r, q);
        if (IsMain(r)) {
          // The cut link is gone from filler_, so each repeated search has one link fewer to
          // follow and the recursion ends.
          found_ = reported_ = false;
          ClearAll();
          Search(r);
        }
        return;
      }
      marked_.erase(f);
    }
    marked_.erase(r);
  }

  void Trace(const STUB* r, const SLOT* q) {
    // The innermost level comes first as the search unwinds, so q is then the slot that closed the
    // cycle. Only the copy in filler_ is cut; the real slot stays as it is for the check.
    if (!reported_) {
      filler_[q] = nullptr;
      reported_ = true;
      Line("Circularity detected !!! TRACE BACK:");
      Line("slot:");
      Line(labels_.at(q->command.first));
      Line("");
    }
    Line(IsMain(r) ? "Main stub:" : "Stub:");
    Line(labels_.at(r->command.first));
    if (IsMain(r)) Line(kDashes);
    Line("");
  }

  const std::map<int16_t, std::string>& labels_;
  std::vector<STUB*> stubs_;
  std::vector<const STUB*> starts_;
  std::unordered_map<const SLOT*, const STUB*> filler_;
  std::unordered_set<const STUB*> marked_;
  bool found_ = false;
  bool reported_ = false;
  std::string out_;
};

TEST_F(CircularityTest, ChecksRandomStructuresExactlyAsThePlainSearch) {
  const char* const names[] = {"A", "B", "C", "D", ""};
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    // Each round adds at most 7 stubs with 3 slots each, 28 command lines, and starting afresh
    // brings the line ids back to 1, well within the 400 lines of doc.
    StartRun();
    // A fixed seed gives the same structure on every run, so the seed named in a failure is enough
    // to build it again.
    std::mt19937 random(seed);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const int stubs = 2 + static_cast<int>(random() % 6);
    for (int i = 0; i < stubs; ++i) {
      const std::string stub_label = "S" + std::to_string(i);
      STUB* stub = chance(40) ? AddMainStub(names[random() % 5], stub_label)
                              : AddStub(names[random() % 5], stub_label);
      stub->options.SEPARATOR_FLAG = chance(15);
      stub->options.LEADER_FLAG = chance(10);
      stub->options.DEFAULT_FLAG = chance(10);
      const int slots = static_cast<int>(random() % 4);
      for (int j = 0; j < slots; ++j) {
        const std::string slot_label = stub_label + "." + std::to_string(j);
        SLOT* slot = AddSlot(stub, names[random() % 4], slot_label);
        // Keeps FillSlots from recording an error when the slot's name has twins.
        slot->options.MULTIPLE_FLAG = true;
      }
    }
    // ANALYSE is not used here, because it would run the check before PlainSearch could copy the
    // uncut links.
    NAME_LIST name_list;
    NameIndex index;
    ListNames(list_, name_list, index);
    ORDER_TWINS(name_list);
    FillSlots(list_, index);
    PlainSearch plain(list_, name_list, labels_);
    plain.Run();

    CHECK_CIRCULARITY(list_, name_list);

    ASSERT_EQ(TakeTerminal(), plain.output());
    for (STUB* stub = list_.first; stub != nullptr; stub = stub->next) {
      for (SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
        // Equal output alone does not show which link was cut, so the final filler of each slot is
        // compared as well.
        ASSERT_EQ(slot->stub, plain.filler(slot)) << Label(stub);
      }
    }
  }
}

}  // namespace
}  // namespace nork
