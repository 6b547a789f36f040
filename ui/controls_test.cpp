// The controls on their own: input line editing, cluster values, the list
// viewer with its scroll bar, static text wrapping, the scroller.
#include <gtest/gtest.h>

#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/list_viewer.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::RecordingApp;
using testing::Row;

// Runs keys against a focused input line holding `start` (all selected, as
// after Tab) and returns its text, cursor and first shown position.
struct EditResult {
  std::string text;
  int cursor;
  int first;
};
EditResult Edit(const std::string& start, int max_len, const std::vector<uint16_t>& keys,
                int width = 12) {
  TScriptedEvents events;
  RecordingApp app(events);
  TDialog dialog(TRect(0, 0, 40, 6), "E");
  auto* line = dialog.Insert(std::make_unique<TInputLine>(TRect(2, 2, 2 + width, 3), max_len));
  line->SetText(start);
  for (uint16_t k : keys) events.Key(k);
  events.Key(kbEsc);
  app.ExecView(&dialog);
  return {line->Text(), line->CursorPos(), line->FirstPos()};
}

TEST(InputLine, EditingKeys) {
  struct Case {
    const char* what;
    std::string start;
    int max_len;
    std::vector<uint16_t> keys;
    std::string text;
    int cursor;
  };
  const Case cases[] = {
      {"first key replaces the selection", "NORK.RPT", 20, {'A'}, "A", 1},
      {"a moved cursor keeps the text", "NORK.RPT", 20, {kbHome, 'X'}, "XNORK.RPT", 1},
      {"backspace deletes the selection", "ABC", 20, {kbBack}, "", 0},
      {"backspace before cursor", "ABC", 20, {kbEnd, kbBack}, "AB", 2},
      {"delete at cursor", "ABC", 20, {kbHome, kbRight, kbDel}, "AC", 1},
      {"insert in the middle", "AC", 20, {kbHome, kbRight, 'B'}, "ABC", 2},
      {"maximum length holds", "", 3, {'a', 'b', 'c', 'd'}, "abc", 3},
      {"left stops at 0, right at the end", "AB", 20, {kbHome, kbLeft, kbEnd, kbRight}, "AB", 2},
      {"SetText cuts to the maximum", "ABCDEFGHIJKL", 4, {kbEnd}, "ABCD", 4},
  };
  for (const auto& c : cases) {
    const EditResult r = Edit(c.start, c.max_len, c.keys);
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.cursor, c.cursor) << c.what;
  }
}

TEST(InputLine, ScrollsHorizontallyAndShowsArrows) {
  TScriptedEvents events;
  RecordingApp app(events);
  TDialog dialog(TRect(0, 0, 40, 6), "E");
  auto* line = dialog.Insert(std::make_unique<TInputLine>(TRect(2, 2, 12, 3), 132));
  events.Keys("0123456789ABCDEF").Then([&] {
    // 8 text columns between the arrow columns; the cursor stays visible.
    EXPECT_EQ(line->FirstPos(), 16 - 7);
    EXPECT_EQ(Row(app, 3).substr(2, 10), "<9ABCDEF  ");
  });
  events.Key(kbHome).Then([&] {
    EXPECT_EQ(line->FirstPos(), 0);
    EXPECT_EQ(Row(app, 3).substr(2, 10), " 01234567>");
  });
  events.Key(kbEsc);
  app.ExecView(&dialog);
}

// Lines of one or two text columns, as for a single character: a text that
// fits is shown whole, with or without the focus, and arrows appear only for
// a longer text.
TEST(InputLine, NarrowLinesShowATextThatFits) {
  const struct {
    int width;  // the view, with its two arrow columns
    const char* text;
    const char* shown;  // unfocused and focused alike
  } cases[] = {
      {3, "@", " @ "},
      {4, "ab", " ab "},
      {4, "abc", "<c  "},  // scrolled to the cursor after the text
  };
  for (const auto& c : cases) {
    TScriptedEvents events;
    RecordingApp app(events);
    TDialog dialog(TRect(0, 0, 40, 6), "E");
    dialog.Insert(std::make_unique<TInputLine>(TRect(20, 2, 30, 3), 9));
    auto* line = dialog.Insert(std::make_unique<TInputLine>(TRect(2, 2, 2 + c.width, 3), 9));
    line->SetText(c.text);
    const std::string text = c.text;
    events.Then([&] { EXPECT_EQ(Row(app, 3).substr(2, c.width), c.shown) << text; });
    events.Key(kbTab).Then([&] {
      // Focused, the whole text is selected and the cursor stands after it.
      EXPECT_EQ(Row(app, 3).substr(2, c.width), c.shown) << text;
      EXPECT_EQ(line->FirstPos(), text.size() == 3 ? 2 : 0);
    });
    events.Key(kbEsc);
    app.ExecView(&dialog);
  }
}

// Radio buttons open with the cursor on the pressed item: the arrows move on
// from there.
TEST(Cluster, RadioButtonsStartAtThePressedItem) {
  TScriptedEvents events;
  RecordingApp app(events);
  TDialog dialog(TRect(0, 0, 60, 10), "C");
  auto* radio = dialog.Insert(std::make_unique<TRadioButtons>(
      TRect(2, 2, 20, 6), std::vector<std::string>{"~I~nteractive", "~A~uto", "~D~ebug"}));
  radio->SetData(uint16_t{1});
  EXPECT_EQ(radio->Selected(), 1);
  events.Key(kbDown).Then([&] { EXPECT_EQ(radio->value, 2); }).Key(kbEsc);
  app.ExecView(&dialog);
}

TEST(Cluster, RadioValueIsTheIndexAndCheckBoxesABitMask) {
  TScriptedEvents events;
  RecordingApp app(events);
  TDialog dialog(TRect(0, 0, 60, 10), "C");
  auto* radio = dialog.Insert(std::make_unique<TRadioButtons>(
      TRect(2, 2, 20, 6),
      std::vector<std::string>{"~I~nteractive", "~A~uto", "~D~ebug", "~H~elpful"}));
  auto* check = dialog.Insert(std::make_unique<TCheckBoxes>(
      TRect(25, 2, 55, 4), std::vector<std::string>{"~T~erminal", "~R~eportfile"}));
  std::vector<std::pair<int, int>> seen;
  auto note = [&] { seen.emplace_back(radio->value, check->value); };
  events.Key(kbDown)
      .Then(note)  // arrows press radio buttons
      .Key(kbUp)
      .Key(kbUp)
      .Then(note)  // and wrap
      .Key('a')
      .Then(note)  // own hot key while focused
      .Key(kbAlt('R'))
      .Then(note)  // Alt + item letter of the other cluster
      .Key(' ')
      .Then(note)  // Space toggles the focused box
      .Key(kbDown)
      .Then(note)  // arrows do not toggle check boxes
      .Key(' ')
      .Then(note)
      .Key('d')
      .Then(note)  // a plain letter of another cluster
      .Then([&] {
        EXPECT_EQ(Row(app, 3).substr(3, 10), "( ) Intera");
        EXPECT_EQ(Row(app, 5).substr(3, 10), "(*) Debug ");
        EXPECT_EQ(Row(app, 3).substr(25 + 1, 14), "[X] Terminal  ");
        EXPECT_EQ(Row(app, 4).substr(25 + 1, 14), "[ ] Reportfile");
      })
      .Key(kbEsc);
  app.ExecView(&dialog);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                      {1, 0}, {3, 0}, {1, 0}, {1, 2}, {1, 0}, {1, 0}, {1, 1}, {2, 1}}));
}

// A list of n numbered items.
class NumberList : public TListViewer {
 public:
  NumberList(const TRect& r, TScrollBar* bar, int n) : TListViewer(r, bar) { SetRange(n); }
  std::string GetText(int item, int) const override { return "item " + std::to_string(item); }
  void SelectItem(int item) override { selected.push_back(item); }
  std::vector<int> selected;
};

TEST(ListViewer, FocusPagingSelectionAndScrollBar) {
  TScriptedEvents events;
  RecordingApp app(events);
  TDialog dialog(TRect(0, 0, 40, 12), "L");
  auto* bar = dialog.Insert(std::make_unique<TScrollBar>(TRect(30, 2, 31, 8)));
  auto* list = dialog.Insert(std::make_unique<NumberList>(TRect(2, 2, 30, 8), bar, 20));
  std::vector<std::pair<int, int>> seen;  // focused, top item
  auto note = [&] { seen.emplace_back(list->focused, list->top_item); };
  events.Key(kbDown)
      .Key(kbDown)
      .Then(note)
      .Key(kbPgDn)
      .Then(note)  // a page is the view's height
      .Key(kbEnd)
      .Then(note)
      .Key(kbHome)
      .Then(note)
      .Key(kbUp)
      .Then(note)  // stays at 0
      .Key(' ')
      .Then(note)             // selects the focused item
      .Click({5, 1 + 2 + 3})  // focuses row 3
      .Click({5, 1 + 2 + 4}, true)
      .Then(note)  // double click selects row 4
      .Click({30, 1 + 7})
      .Then(note)  // bar's down arrow moves the focus by one
      .Key(kbEsc);
  app.ExecView(&dialog);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                      {2, 0}, {8, 3}, {19, 14}, {0, 0}, {0, 0}, {0, 0}, {4, 0}, {5, 0}}));
  EXPECT_EQ(list->selected, (std::vector<int>{0, 4}));
  EXPECT_EQ(bar->Value(), 5);
  EXPECT_EQ(bar->Max(), 19);
}

TEST(ListViewer, EmptyListIgnoresKeys) {
  TScriptedEvents events;
  RecordingApp app(events);
  TDialog dialog(TRect(0, 0, 40, 12), "L");
  auto* list = dialog.Insert(std::make_unique<NumberList>(TRect(2, 2, 30, 8), nullptr, 0));
  events.Key(kbDown).Key(kbEnd).Key(' ').Key(kbEsc);
  app.ExecView(&dialog);
  EXPECT_EQ(list->focused, 0);
  EXPECT_TRUE(list->selected.empty());
}

TEST(StaticText, WrapsAtBlanksAndCentresMarkedLines) {
  TStaticText text(TRect(0, 0, 12, 4), "one two three four\n\x03mid");
  EXPECT_EQ(text.Lines(), (std::vector<std::string>{"one two", "three four", "    mid"}));
  TStaticText long_word(TRect(0, 0, 4, 4), "abcdefghij");
  EXPECT_EQ(long_word.Lines(), (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

TEST(Scroller, KeysAndBarsMoveDeltaWithinTheLimit) {
  TScriptedEvents events;
  RecordingApp app(events);
  TDialog dialog(TRect(0, 0, 40, 12), "S");
  auto* h = dialog.Insert(std::make_unique<TScrollBar>(TRect(2, 8, 30, 9)));
  auto* v = dialog.Insert(std::make_unique<TScrollBar>(TRect(30, 2, 31, 8)));
  auto* s = dialog.Insert(std::make_unique<TScroller>(TRect(2, 2, 30, 8), h, v));
  s->SetLimit(78, 20);
  std::vector<TPoint> seen;
  auto note = [&] { seen.push_back(s->delta); };
  events.Key(kbDown)
      .Key(kbRight)
      .Then(note)
      .Key(kbPgDn)
      .Key(kbPgDn)
      .Key(kbPgDn)
      .Then(note)
      .Click({30, 1 + 2})
      .Then(note)  // vertical bar's up arrow
      .Key(kbHome)
      .Then(note)
      .Key(kbEsc);
  app.ExecView(&dialog);
  EXPECT_EQ(seen, (std::vector<TPoint>{{1, 1}, {1, 14}, {1, 13}, {0, 0}}));
  EXPECT_EQ(v->Value(), 0);
  EXPECT_EQ(h->Max(), 50);
}

}  // namespace
}  // namespace nork
