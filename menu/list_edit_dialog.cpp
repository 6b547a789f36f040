/*
 * Lets the user build an ordered list of files, with a directory listing on the left and the
 * chosen entries on the right. HandleEvent sends the button commands to Use, Remove and Move.
 * Items and ItemCount hold the list, while marks are made in EntryList, so an action first fetches
 * the entries, changes them and hands them back for display. Move takes two presses, one to pick
 * the entries and one to place them. The two derived dialogs set titles, limits and start
 * directory, and the Run functions copy the result into TMenuData unless the dialog is cancelled.
 */
#include "menu/list_edit_dialog.h"

#include <algorithm>

#include "menu/menu_commands.h"
#include "platform/file_system.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/scroll_bar.h"

namespace nork {

namespace {

constexpr const char* kConfirm = " Con~f~irm ";
constexpr int kListX = 5;
// These limits stop Use() from adding more; entries handed to the constructor are not cut to them.
constexpr int kMaxSources = 64;
constexpr int kMaxModuleEntries = 10;

// Whether any of the first count entries is marked.
bool AnyMarked(const TListItems& items, int count) {
  // The count must not exceed the size of the array, as the end of the range is computed from it
  // unchecked.
  return std::any_of(items.begin(), items.begin() + count,
                     [](const TListEntry& e) { return e.Marked; });
}

}  // namespace

TListEditDialog::TListEditDialog(const std::string& title, const std::string& confirm,
                                 const std::string& input_label, const std::string& dir_label,
                                 int x, const std::string& wildcard,
                                 const std::vector<std::string>& entries, int max_entries)
    : TFileSelectDialog(TRect(x, 1, x + 70, 22), title), MaxEntries(max_entries) {
  // The button's width follows the caption, tildes included. " Con~f~irm " has 11 characters, so
  // it ends at column 19, just before Use at 20; more than 12 characters would overlap it.
  const int n = static_cast<int>(confirm.size());
  Insert(std::make_unique<TButton>(TRect(2, 18, n + 8, 20), confirm, cmOK, bfNormal));
  Insert(std::make_unique<TButton>(TRect(20, 18, 28, 20), "~U~se", cmUseFile, bfNormal));
  Insert(std::make_unique<TButton>(TRect(30, 18, 39, 20), "~M~ove", cmMoveEntries, bfNormal));
  Insert(std::make_unique<TButton>(TRect(41, 18, 53, 20), "~R~emove", cmRemoveEntries, bfNormal));
  Insert(std::make_unique<TButton>(TRect(55, 18, 67, 20), "~C~ancel", cmCancel, bfNormal));
  NameLine = Insert(std::make_unique<TInputLine>(TRect(2, 2, 31, 3), 132));
  Insert(std::make_unique<TLabel>(TRect(2, 1, 30, 2), input_label, NameLine));
  auto* file_bar = Insert(std::make_unique<TScrollBar>(TRect(30, 5, 31, 17)));
  FileList = Insert(std::make_unique<TFileListViewer>(TRect(2, 5, 30, 17), file_bar));
  auto* entry_bar = Insert(std::make_unique<TScrollBar>(TRect(67, 5, 68, 17)));
  EntryList = Insert(std::make_unique<TEntryListViewer>(TRect(33, 5, 67, 17), entry_bar));
  auto* dir_line = Insert(std::make_unique<TInputLine>(TRect(2, 4, 31, 5), 132));
  Insert(std::make_unique<TLabel>(TRect(2, 3, 30, 4), dir_label, dir_line));

  // One slot always stays free behind the last entry, and entries beyond that are dropped.
  ItemCount = std::min<int>(static_cast<int>(entries.size()), kListSlots - 1);
  for (int i = 0; i < ItemCount; ++i) Items[i] = {entries[i], false};
  EntryList->SetEntries(Items, ItemCount);
  SetPath(wildcard);
  ReadDirectory();
  // Assigned once the first directory has been read, so that the line starts with the path as
  // SetPath() left it.
  DirLine = dir_line;
  DirLine->SetText(Path);
}

// The list commands are handled before the base class sees them. EntryList is null until the
// constructor has made it, so earlier commands go straight to the base.
void TListEditDialog::HandleEvent(TEvent& event) {
  if (event.what == evCommand && EntryList) {
    switch (event.message.command) {
      case cmMoveEntries:
        Move();
        ClearEvent(event);
        break;
      case cmRemoveEntries:
        Remove();
        ClearEvent(event);
        break;
      case cmFileChosen:
      case cmUseFile:
        Use();
        ClearEvent(event);
        break;
      default:
        break;
    }
  }
  TFileSelectDialog::HandleEvent(event);
}

std::vector<std::string> TListEditDialog::GetEntryList() const {
  std::vector<std::string> list;
  for (int i = 0; i < ItemCount; ++i) list.push_back(Items[i].Text);
  return list;
}

// Marks set by the user live in the viewer; until this call Items does not know of them.
void TListEditDialog::TakeEntries() {
  ItemCount = EntryList->GetEntries(Items);
}

void TListEditDialog::Use() {
  TakeEntries();
  // A full list ignores the request without a message. Below the limit a file may be added twice,
  // as no search for duplicates is made.
  if (ItemCount >= MaxEntries) return;
  // Below the current directory the entry is relative to it, so that the
  // settings keep working when the project moves.
  const std::string name = RelativePath(GetFileName(), platform::CurrentDirectory());
  // A specification longer than an entry would name another file once cut.
  if (name.empty() || name.size() > kMaxFileSpec) return;
  Items[ItemCount++] = {name, false};
  EntryList->SetEntries(Items, ItemCount);
}

// Removes the marked entries or, if none is marked, the focused one.
void TListEditDialog::Remove() {
  TakeEntries();
  if (!AnyMarked(Items, ItemCount) && EntryList->focused < kListSlots)
    Items[EntryList->focused].Marked = true;
  // Closes the gaps in place. With a, b, c and b marked, a stays at 0, c moves to 1 and the count
  // becomes 2; kept never passes i, so no unread entry is overwritten.
  int kept = 0;
  for (int i = 0; i < ItemCount; ++i)
    if (!Items[i].Marked) Items[kept++] = Items[i];
  ItemCount = kept;
  // Covers the slots behind the new count too, where old entries may still carry a mark.
  for (auto& e : Items) e.Marked = false;
  EntryList->SetEntries(Items, ItemCount);
  EntryList->Select();
}

void TListEditDialog::Move() {
  // MoveMode tells the two presses apart.
  if (EntryList->MoveMode)
    FinishMove();
  else
    StartMove();
}

void TListEditDialog::StartMove() {
  TakeEntries();
  // Nothing to move: the next selection stays an ordinary one.
  if (!AnyMarked(Items, ItemCount)) return;
  EntryList->MoveMode = true;
  // Only the displayed copy loses its marks. Items keeps them as the record of what to move, and
  // the viewer is free to mark the target.
  TListItems shown = Items;
  for (auto& e : shown) e.Marked = false;
  EntryList->SetEntries(shown, ItemCount);
}

void TListEditDialog::FinishMove() {
  EntryList->MoveMode = false;
  // The marks of the first step stay in Items; the shown list marks the target.
  TListItems shown;
  const int count = EntryList->GetEntries(shown);
  // Without a marked target the entries go to the end.
  int target = ItemCount;
  // The slot just behind the last entry is examined as well, so marking it also means the end.
  for (int i = 0; i <= count && i < kListSlots; ++i) {
    if (shown[i].Marked) {
      target = std::min(i, ItemCount);
      break;
    }
  }
  TListItems order;
  int n = 0;
  // Appends the entries of a range whose mark matches, clearing the mark and keeping their order.
  auto take = [&](int from, int to, bool marked) {
    for (int i = from; i < to; ++i)
      if (Items[i].Marked == marked) order[n++] = {Items[i].Text, false};
  };
  // Unmarked entries before the target, then all marked ones, then the remaining unmarked ones, so
  // each entry is copied exactly once. With a, b, c, d, where d is marked and b is the target, the
  // three calls give a, then d, then b and c.
  take(0, target, false);
  take(0, ItemCount, true);
  take(target, ItemCount, false);
  Items = order;
  EntryList->SetEntries(Items, ItemCount);
}

// The listing opens in the directory of the first source; with no sources the pattern is just
// "*.*".
TSourceListDialog::TSourceListDialog(const std::vector<std::string>& sources)
    : TListEditDialog("Select source files", kConfirm, "~S~ource file", "Source ~D~irectory",
                      kListX, (sources.empty() ? "" : SplitPath(sources[0]).Dir) + "*.*", sources,
                      kMaxSources) {
  help_ctx = hcSourceListDialog;
}

TModuleListDialog::TModuleListDialog(const std::vector<std::string>& modules,
                                     const std::string& extraction_mode,
                                     const std::string& module_dir)
    : TListEditDialog("Select target modules", kConfirm, "~T~arget module", "Module ~D~irectory",
                      kListX, module_dir + "*.*", modules, kMaxModuleEntries) {
  help_ctx = hcModuleListDialog;
  ModeButtons = Insert(std::make_unique<TRadioButtons>(
      TRect(33, 2, 67, 4), std::vector<std::string>{"~O~mitted", "~E~xtracted"}));
  Insert(std::make_unique<TLabel>(TRect(33, 1, 67, 2), "E~x~traction mode", ModeButtons));
  // A mode starting with a capital E selects button 1, Extracted. Other text, or none, selects
  // button 0.
  ModeButtons->SetData(uint16_t{!extraction_mode.empty() && extraction_mode[0] == 'E'});
}

void TModuleListDialog::GetModuleResult(std::vector<std::string>& list,
                                        std::string& extraction_mode,
                                        std::string& module_dir) const {
  list = GetEntryList();
  extraction_mode = ModeButtons->value == 0 ? "OMITTED" : "EXTRACTED";
  // Path may carry more than the directory; RunModuleList reduces it to the directory part
  // afterwards.
  module_dir = Path.substr(0, kMaxFileSpec);
}

void RunSourceList(TApplication& app, TMenuData& data) {
  const std::vector<std::string> sources(data.Sources.begin(),
                                         data.Sources.begin() + data.SourceCount);
  auto dialog = TApplication::ValidView(std::make_unique<TSourceListDialog>(sources));
  if (!dialog) return;
  // Leaving before the copy keeps the old list intact on Cancel.
  if (app.ExecView(dialog.get()) == cmCancel) return;
  const auto list = dialog->GetEntryList();
  // Entries beyond kMaxInputFiles are dropped. Slots behind the new count keep their old text, so
  // SourceCount decides what is valid.
  data.SourceCount = static_cast<int16_t>(std::min<size_t>(list.size(), kMaxInputFiles));
  std::copy_n(list.begin(), data.SourceCount, data.Sources.begin());
}

void RunModuleList(TApplication& app, TMenuData& data) {
  std::vector<std::string> modules;
  for (int i = 0; i < data.ModuleCount; ++i)
    modules.push_back(data.Modules[i].Dir + data.Modules[i].Name);
  auto dialog = TApplication::ValidView(
      std::make_unique<TModuleListDialog>(modules, data.ExtractionMode, data.ModuleDir));
  if (!dialog) return;
  if (app.ExecView(dialog.get()) == cmCancel) return;
  std::vector<std::string> list;
  // Writes the mode and directory straight into data, so it must come after the test for Cancel.
  dialog->GetModuleResult(list, data.ExtractionMode, data.ModuleDir);
  data.ModuleDir = SplitPath(data.ModuleDir).Dir;
  data.ModuleCount = static_cast<int16_t>(std::min<size_t>(list.size(), kMaxModules));
  for (int i = 0; i < data.ModuleCount; ++i) {
    // Undoes the joining done above: "sub/UNIT.EXT" is stored as name "UNIT.EXT" and directory
    // "sub/".
    const TPathParts p = SplitPath(list[i]);
    data.Modules[i] = {p.Name + p.Ext, p.Dir};
  }
}

}  // namespace nork
