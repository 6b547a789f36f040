// The source-file and target-module list dialogs: Use, Remove, Move, the
// enabling of Remove, and what the menu's data receives.
#include "menu/list_edit_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "menu/menu_commands.h"
#include "tests/support/temp_dir.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::RecordingApp;
using testing::TempDir;

std::vector<std::string> Letters(const std::string& letters) {
  std::vector<std::string> out;
  for (char c : letters) out.emplace_back(1, c);
  return out;
}

std::string Shown(const TEntryListViewer& list) {
  std::string out;
  for (int i = 0; i + 1 < list.range; ++i) out += list.GetText(i, 34);
  return out;
}

class ListDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("doc.txt", "x");
    root = std::filesystem::canonical(dir.path()).string() + "/";
  }
  std::unique_ptr<TSourceListDialog> Sources(const std::vector<std::string>& entries) {
    auto d = std::make_unique<TSourceListDialog>(entries);
    d->SetPath(root + "*.*");
    d->ReadDirectory();
    return d;
  }
  static void Send(TDialog& d, uint16_t command) {
    TEvent e = TEvent::Command(command);
    d.HandleEvent(e);
  }
  static void Mark(TListEditDialog& d, const std::vector<int>& rows) {
    for (int r : rows) d.EntryList->SelectItem(r);
  }
  TempDir dir;
  std::string root;
};

TEST_F(ListDialog, UseAppendsThePickedFileUpToTheMaximum) {
  auto d = Sources(Letters("AB"));
  d->NameLine->SetText("");
  Send(*d, cmUseFile);  // empty name line: nothing
  EXPECT_EQ(d->GetEntryList(), Letters("AB"));
  d->FileList->FocusItem(2);  // doc.txt: its name goes into the name line
  Send(*d, cmFileChosen);
  d->NameLine->SetText("/other/x.c");
  Send(*d, cmUseFile);
  Send(*d, cmUseFile);  // no check for duplicates
  EXPECT_EQ(d->GetEntryList(),
            (std::vector<std::string>{"A", "B", root + "doc.txt", "/other/x.c", "/other/x.c"}));
  EXPECT_EQ(d->EntryList->range, 6);  // the blank row below the last entry

  // At the maximum Use does nothing, silently.
  const std::pair<std::vector<std::string>, int> full[] = {{std::vector<std::string>(64, "s"), 64},
                                                           {std::vector<std::string>(10, "m"), 10}};
  for (const auto& [entries, max] : full) {
    std::unique_ptr<TListEditDialog> f;
    if (max == 64)
      f = Sources(entries);
    else
      f = std::make_unique<TModuleListDialog>(entries, "OMITTED", root);
    f->NameLine->SetText("more");
    Send(*f, cmUseFile);
    EXPECT_EQ(f->GetEntryList(), entries) << max;
  }
}

// Files below the current directory are stored relative to it; others, and
// typed names with a directory part outside it, keep their path.
TEST_F(ListDialog, UseStoresFilesBelowTheCurrentDirectoryRelativeToIt) {
  dir.Write("sub/b.txt", "x");
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(root + "sub");
  const struct {
    std::string shown;  // the browsed directory
    std::string typed;
    std::string entry;
  } cases[] = {
      {root + "sub/", "b.txt", "b.txt"},
      {root, "doc.txt", root + "doc.txt"},
      {root + "sub/", root + "sub/deep/c.txt", "deep/c.txt"},
      {root + "sub/", "../doc.txt", "../doc.txt"},
  };
  for (const auto& c : cases) {
    auto d = Sources({});
    d->SetPath(c.shown + "*.*");
    d->NameLine->SetText(c.typed);
    Send(*d, cmUseFile);
    EXPECT_EQ(d->GetEntryList(), std::vector<std::string>{c.entry}) << c.typed;
  }
  std::filesystem::current_path(old);
}

TEST_F(ListDialog, MoveMarkedEntriesAboveTheChosenRow) {
  const struct {
    std::vector<int> marks;
    int target;
    const char* order;
  } cases[] = {
      {{1, 2, 4}, 0, "BCEAD"},  // to the top, in their old order
      {{0, 2, 3}, 5, "BEACD"},  // the blank row: to the end
      {{4}, 1, "AEBCD"},
      {{1, 2}, 2, "ABCDE"},  // a target inside the block
  };
  for (const auto& c : cases) {
    auto d = Sources(Letters("ABCDE"));
    Mark(*d, c.marks);
    Send(*d, cmMoveEntries);
    EXPECT_TRUE(d->EntryList->MoveMode);
    EXPECT_FALSE(d->EntryList->IsSelected(c.marks[0]));  // shown without marks
    d->EntryList->SelectItem(c.target);                  // finishes the move
    EXPECT_FALSE(d->EntryList->MoveMode);
    EXPECT_EQ(Shown(*d->EntryList), c.order) << c.target;
    EXPECT_EQ(d->GetEntryList(), Letters(c.order));
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(d->EntryList->IsSelected(i));
  }
  // Move without marks changes nothing and the next selection only marks.
  auto d = Sources(Letters("ABC"));
  Send(*d, cmMoveEntries);
  d->EntryList->SelectItem(0);
  EXPECT_EQ(d->GetEntryList(), Letters("ABC"));
  EXPECT_TRUE(d->EntryList->IsSelected(0));
}

TEST_F(ListDialog, RemoveMarkedOrFocusedEntries) {
  const struct {
    std::vector<int> marks;
    int focused;
    const char* left;
  } cases[] = {
      {{1, 3}, 0, "ACE"},       {{}, 2, "ABDE"}, {{}, 5, "ABCDE"},  // the blank row: nothing
      {{5}, 0, "BCDE"},  // a mark on the blank row does not count
      {{0, 1, 2, 3, 4}, 0, ""},
  };
  for (const auto& c : cases) {
    auto d = Sources(Letters("ABCDE"));
    Mark(*d, c.marks);
    d->EntryList->FocusItem(c.focused);
    Send(*d, cmRemoveEntries);
    EXPECT_EQ(Shown(*d->EntryList), c.left) << c.focused;
    EXPECT_EQ(d->EntryList->range, static_cast<int>(std::string(c.left).size()) + 1);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(d->EntryList->IsSelected(i)) << c.focused;
    EXPECT_EQ(d->current, d->EntryList);
  }
}

TEST_F(ListDialog, RemoveIsEnabledOnlyWhileTheEntryListHasTheFocus) {
  TView::EnableCommand(cmRemoveEntries);
  auto d = Sources(Letters("AB"));
  EXPECT_FALSE(TView::CommandEnabled(cmRemoveEntries));
  d->EntryList->Select();
  EXPECT_TRUE(TView::CommandEnabled(cmRemoveEntries));
  d->NameLine->Select();
  EXPECT_FALSE(TView::CommandEnabled(cmRemoveEntries));
}

TEST_F(ListDialog, LayoutOfTheModuleDialog) {
  auto d = std::make_unique<TModuleListDialog>(std::vector<std::string>{}, "EXTRACTED", root);
  EXPECT_EQ(d->GetBounds(), TRect(5, 1, 75, 22));
  EXPECT_EQ(d->Title(), "Select target modules");
  EXPECT_EQ(d->help_ctx, hcModuleListDialog);
  EXPECT_EQ(d->ModeButtons->value, 1);
  EXPECT_EQ(d->DirLine->Text(), root + "*.*");
  const TRect bounds[] = {TRect(2, 18, 19, 20),  TRect(20, 18, 28, 20), TRect(30, 18, 39, 20),
                          TRect(41, 18, 53, 20), TRect(55, 18, 67, 20), TRect(2, 2, 31, 3),
                          TRect(2, 1, 30, 2),    TRect(30, 5, 31, 17),  TRect(2, 5, 30, 17),
                          TRect(67, 5, 68, 17),  TRect(33, 5, 67, 17),  TRect(2, 4, 31, 5),
                          TRect(2, 3, 30, 4),    TRect(33, 2, 67, 4),   TRect(33, 1, 67, 2)};
  ASSERT_EQ(d->Children().size(), std::size(bounds));
  for (size_t i = 0; i < std::size(bounds); ++i)
    EXPECT_EQ(d->Children()[i]->GetBounds(), bounds[i]) << i;
  EXPECT_EQ(TSourceListDialog({}).Children().size(), 13u);
}

// Runs the module list on data with the script's keys.
void RunModules(TMenuData& data, TScriptedEvents& events) {
  RecordingApp app(events);
  RunModuleList(app, data);
  EXPECT_TRUE(events.Done());
}

TEST_F(ListDialog, ModuleResultsAndCancel) {
  std::filesystem::create_directories(dir.path() / "out");
  TMenuData data = DefaultMenuData();
  data.ModuleCount = 1;
  data.Modules[0] = {"old.c", "/src/"};
  data.ModuleDir = root;
  data.ExtractionMode = "OMITTED";
  const TMenuData before = data;

  // Cancel discards additions, removals, the mode and the directory.
  TScriptedEvents cancel;
  cancel.Key(kbAlt('T')).Keys("gone.c").Key(kbAlt('U')).Key(kbAlt('E'));
  cancel.Key(kbAlt('D')).Keys(root + "out/").Key(kbTab).Key(kbEsc);
  RunModules(data, cancel);
  EXPECT_TRUE(SameMenuData(data, before));

  // Confirm: the browsed directory becomes the module directory even with no
  // module added; entries are split into directory and name.
  TScriptedEvents confirm;
  confirm.Key(kbAlt('D')).Keys(root + "out/").Key(kbTab);
  confirm.Key(kbAlt('T')).Keys("new.h").Key(kbAlt('U')).Key(kbAlt('E')).Key(kbAlt('F'));
  RunModules(data, confirm);
  EXPECT_EQ(data.ModuleDir, root + "out/");
  EXPECT_EQ(data.ExtractionMode, "EXTRACTED");
  ASSERT_EQ(data.ModuleCount, 2);
  EXPECT_EQ(data.Modules[0].Dir, "/src/");
  EXPECT_EQ(data.Modules[0].Name, "old.c");
  EXPECT_EQ(data.Modules[1].Dir, root + "out/");
  EXPECT_EQ(data.Modules[1].Name, "new.h");
}

TEST_F(ListDialog, SourceListStartsInTheFirstSourcesDirectory) {
  std::filesystem::create_directories(dir.path() / "docs");
  dir.Write("docs/a.txt", "x");
  TMenuData data = DefaultMenuData();
  data.SourceCount = 1;
  data.Sources[0] = root + "docs/a.txt";
  TScriptedEvents events;
  RecordingApp app(events);
  events.Then([&] {
    auto* d = dynamic_cast<TSourceListDialog*>(TView::TopView());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Path, root + "docs/*.*");
    EXPECT_EQ(app.GetHelpCtx(), hcSourceListDialog);
  });
  // Remove the only source with the focus on it, then add one by name.
  events.Key(kbShiftTab).Key(kbShiftTab).Key(kbAlt('R'));
  events.Key(kbAlt('S')).Keys("b.txt").Key(kbAlt('U')).Key(kbAlt('F'));
  RunSourceList(app, data);
  EXPECT_TRUE(events.Done());
  ASSERT_EQ(data.SourceCount, 1);
  EXPECT_EQ(data.Sources[0], root + "docs/b.txt");
}

}  // namespace
}  // namespace nork
