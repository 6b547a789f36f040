/*
 * Turns a path with a wildcard into a sorted listing and lets the user walk the directory tree
 * from it. Path is the state that the rest follows: SetPath normalises it, ReadDirectory lists it
 * into Entries, and FileList shows Entries through a pointer without owning them. The list reports
 * focus moves and choices to its owner as commands, and HandleEvent answers by filling the name
 * line or changing Path. After DirChosen or TakeDirLine has set Path, ShowPath brings the
 * directory line and the listing back into step with it.
 */
#include "menu/file_select_dialog.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/file_system.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/scroll_bar.h"

namespace nork {

namespace {

constexpr int kNameLineMax = 132;
// Row columns (from 0) of the fields after the name.
constexpr int kDirColumn = 9;
constexpr int kDateColumn = 13;
constexpr int kTimeColumn = 22;
// Ends a name cut to fit before the DIR or date column.
constexpr char kCutMark = '~';

// "." and ".." first, then plain character order.
bool NameBefore(const TDirEntry& a, const TDirEntry& b) {
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  const int ra = rank(a.Name), rb = rank(b.Name);
  if (ra != rb) return ra < rb;
  // Capitals sort before small letters here, so "Alpha" comes before "a".
  return a.Name < b.Name;
}

std::string TwoDigits(int n) {
  // A remainder keeps the sign in C++, so 100 is added before the second one: -3 becomes 97 and
  // both characters stay digits.
  n = ((n % 100) + 100) % 100;
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// The third and fourth characters of the year's decimal text.
std::string YearDigits(int year) {
  const std::string text = std::to_string(year);
  return text.size() >= 4 ? text.substr(2, 2) : TwoDigits(year);
}

void Put(std::string& row, size_t column, std::string_view text) {
  // Pads with blanks first, since replace throws when column lies past the end of the row.
  if (row.size() < column + text.size()) row.resize(column + text.size(), ' ');
  row.replace(column, text.size(), text);
}

bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// The last '*' first takes an empty run; at a mismatch it takes one character more and the match
// resumes behind it. With "A*B*C" on "axxbyyc" the first '*' grows over "xx", then the second, now
// the back-track point, over "yy". The whole name has to be used up, and only '*' may be left in
// the pattern.
bool Glob(std::string_view p, std::string_view n) {
  // Iterative match with one back-track point for the last '*'.
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && SameLetter(p[pi], n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

TPathParts SplitPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view rest = path.substr(start);
  // The dot is looked for behind the last slash only: "a.b/name" has no extension.
  const size_t dot = rest.rfind('.');
  const size_t cut = dot == std::string_view::npos ? rest.size() : dot;
  return {std::string(path.substr(0, start)), std::string(rest.substr(0, cut)),
          std::string(rest.substr(cut))};
}

std::string NormalDirectory(std::string_view dir) {
  // CurrentDirectory has to end with '/', as dir is appended without a separator.
  const std::string full = !dir.empty() && dir.front() == '/'
                               ? std::string(dir)
                               : platform::CurrentDirectory() + std::string(dir);
  std::vector<std::string> steps;
  size_t at = 0;
  while (at <= full.size()) {
    const size_t end = std::min(full.find('/', at), full.size());
    const std::string step = full.substr(at, end - at);
    if (step == "..") {
      // A ".." at the root has nothing to drop, so "/.." gives "/".
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    at = end + 1;
  }
  std::string out = "/";
  for (const auto& s : steps) out += s + "/";
  return out;
}

std::string RelativePath(const std::string& path, const std::string& dir) {
  // The directory itself is not below dir, so it comes back whole rather than as an empty string.
  if (dir.empty() || path.size() <= dir.size() || !path.starts_with(dir)) return path;
  return path.substr(dir.size());
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  // "*.*" on "Makefile" fails in Glob for want of a dot, then matches here as "*".
  const bool any_ext = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
  return any_ext && name.find('.') == std::string_view::npos &&
         Glob(pattern.substr(0, pattern.size() - 2), name);
}

TDirEntries ListDirectory(const std::string& path) {
  const TPathParts parts = SplitPath(path);
  const std::string pattern = parts.Name + parts.Ext;
  TDirEntries dirs, files;
  for (const platform::DirectoryItem& item : platform::ReadDirectory(parts.Dir)) {
    const TDirEntry e{item.name, item.is_directory, item.year,  item.month,
                      item.day,  item.hour,         item.minute};
    // Directories skip the wildcard; otherwise "*.INI" would hide the way to other directories.
    if (e.IsDir)
      dirs.push_back(e);
    else if (WildcardMatch(pattern, e.Name))
      files.push_back(e);
  }
  std::sort(dirs.begin(), dirs.end(), NameBefore);
  std::sort(files.begin(), files.end(), NameBefore);
  dirs.insert(dirs.end(), files.begin(), files.end());
  return dirs;
}

std::string DirEntryRow(const TDirEntry& e) {
  // The name ends one blank before the next column; a longer one is cut and
  // ends with kCutMark.
  const size_t room = (e.IsDir ? kDirColumn : kDateColumn) - 1;
  // A file has room for 12 characters, so a name of 20 keeps 11 and the mark; a directory has room
  // for 8, so a name of 9 keeps 7.
  std::string row = e.Name.size() <= room ? e.Name : e.Name.substr(0, room - 1) + kCutMark;
  if (e.IsDir) Put(row, kDirColumn, "DIR");
  Put(row, kDateColumn, TwoDigits(e.Day) + "-" + TwoDigits(e.Month) + "-" + YearDigits(e.Year));
  Put(row, kTimeColumn, TwoDigits(e.Hour) + ":" + TwoDigits(e.Minute));
  return row;
}

TFileListViewer::TFileListViewer(const TRect& bounds, TScrollBar* v_bar)
    : TListViewer(bounds, v_bar) {}

void TFileListViewer::FocusItem(int item) {
  // The base moves the focus first, as the owner reads FocusedEntry while it handles the message.
  TListViewer::FocusItem(item);
  Message(owner, evCommand, cmEntryFocused, this);
}

std::string TFileListViewer::GetText(int item, int max_len) const {
  if (!Entries || item < 0 || item >= Count) return {};
  return DirEntryRow((*Entries)[item]).substr(0, std::max(0, max_len));
}

void TFileListViewer::SelectItem(int item) {
  if (!Entries || item < 0 || item >= Count) return;
  Message(owner, evCommand, (*Entries)[item].IsDir ? cmDirChosen : cmFileChosen, this);
}

void TFileListViewer::SetEntries(const TDirEntries* entries) {
  // Count is a snapshot: this has to be called again whenever the vector changes, or rows could be
  // read beyond its end.
  Entries = entries;
  Count = entries ? static_cast<int>(entries->size()) : 0;
  SetRange(Count);
}

const TDirEntry* TFileListViewer::FocusedEntry() const {
  if (!Entries || focused < 0 || focused >= Count) return nullptr;
  return &(*Entries)[focused];
}

// Leaves the three control pointers null, which is why the methods below test them.
TFileSelectDialog::TFileSelectDialog(const TRect& bounds, const std::string& title)
    : TDialog(bounds, title) {}

TFileSelectDialog::TFileSelectDialog(const std::string& title, const std::string& confirm,
                                     const std::string& input_label, int x,
                                     const std::string& wildcard)
    : TDialog(TRect(x, 1, x + 33, 22), title) {
  // The tildes count towards n: "~L~OAD" has 6 characters, so the button ends at column 14.
  const int n = static_cast<int>(confirm.size());
  // The confirm button is the default one: Enter in the name line presses it.
  Insert(std::make_unique<TButton>(TRect(4, 18, n + 8, 20), confirm, cmOK, bfDefault));
  Insert(std::make_unique<TButton>(TRect(18, 18, 28, 20), "~C~ancel", cmCancel, bfNormal));
  NameLine = Insert(std::make_unique<TInputLine>(TRect(2, 2, 31, 3), kNameLineMax));
  Insert(std::make_unique<TLabel>(TRect(2, 1, 30, 2), input_label, NameLine));
  DirLine = Insert(std::make_unique<TInputLine>(TRect(2, 4, 31, 5), kNameLineMax));
  Insert(std::make_unique<TLabel>(TRect(2, 3, 30, 4), "Current ~D~irectory", DirLine));
  auto* bar = Insert(std::make_unique<TScrollBar>(TRect(30, 5, 31, 17)));
  FileList = Insert(std::make_unique<TFileListViewer>(TRect(2, 5, 30, 17), bar));
  DirLine->SetText(wildcard);
  // Path has to be set before ReadDirectory lists it. The directory line keeps the wildcard as
  // given until TakeDirLine finds that it differs from Path.
  SetPath(wildcard);
  ReadDirectory();
}

TFileSelectDialog::~TFileSelectDialog() {
  // Runs while Entries still exists; the list is left with Count 0 and so reads no row from
  // Entries afterwards.
  FreeEntries();
}

void TFileSelectDialog::SetPath(const std::string& s) {
  const TPathParts p = SplitPath(s);
  // "a/b" is taken as the name "b" in a and becomes "b.*"; only "a/b/" enters b.
  Path = NormalDirectory(p.Dir) + (p.Name.empty() ? "*" : p.Name) + (p.Ext.empty() ? ".*" : p.Ext);
}

void TFileSelectDialog::ReadDirectory() {
  Entries = ListDirectory(Path);
  if (FileList) FileList->SetEntries(&Entries);
}

void TFileSelectDialog::FreeEntries() {
  Entries.clear();
  if (FileList) FileList->SetEntries(&Entries);
}

void TFileSelectDialog::ShowPath() {
  if (DirLine) DirLine->SetText(Path);
  FreeEntries();
  ReadDirectory();
}

std::string TFileSelectDialog::GetFileName() const {
  const std::string& typed = NameLine ? NameLine->Text() : std::string();
  if (typed.empty()) return {};
  if (typed.find('/') != std::string::npos) return typed;
  return SplitPath(Path).Dir + typed;
}

void TFileSelectDialog::EntryFocused() {
  const TDirEntry* e = FileList ? FileList->FocusedEntry() : nullptr;
  if (e && !e->IsDir && NameLine) NameLine->SetText(e->Name);
}

void TFileSelectDialog::DirChosen() {
  const TDirEntry* e = FileList ? FileList->FocusedEntry() : nullptr;
  if (!e || !e->IsDir) return;
  const TPathParts p = SplitPath(Path);
  if (e->Name == "..") {
    std::string dir = p.Dir;
    // Searches before the closing '/': "/a/b/" finds index 2 and is cut to "/a/". The root has a
    // single character, so up stays npos and dir is kept.
    const size_t up = dir.size() >= 2 ? dir.rfind('/', dir.size() - 2) : std::string::npos;
    if (up != std::string::npos) dir.resize(up + 1);
    SetPath(dir + p.Name + p.Ext);
  } else if (e->Name != ".") {
    SetPath(p.Dir + e->Name + "/" + p.Name + p.Ext);
  }
  // A "." arrives here with Path unchanged and so reads the directory again. The entry e points
  // into Entries and must not be used after this call.
  ShowPath();
}

void TFileSelectDialog::TakeDirLine() {
  // Until the layout is complete there is nothing to compare.
  if (!DirLine || !FileList) return;
  // The line shows Path cut to its length: that is no change.
  if (DirLine->Text() == Path.substr(0, DirLine->MaxLen())) return;
  SetPath(DirLine->Text());
  ShowPath();
}

void TFileSelectDialog::HandleEvent(TEvent& event) {
  if (event.what == evCommand && event.message.command == cmEntryFocused) {
    EntryFocused();
    ClearEvent(event);
  } else if (event.what == evCommand && event.message.command == cmDirChosen) {
    DirChosen();
    ClearEvent(event);
  } else if (event.what == evBroadcast && (event.message.command == cmReceivedFocus ||
                                           event.message.command == cmReleasedFocus)) {
    // A typed directory takes effect when the focus moves, not at each key. The broadcast is left
    // uncleared, so TDialog still gets it.
    TakeDirLine();
  }
  TDialog::HandleEvent(event);
}

std::unique_ptr<TFileSelectDialog> MakeFileSelectDialog(const TFileSelectUse& use) {
  auto d = std::make_unique<TFileSelectDialog>(use.title, use.confirm, use.input_label, use.x,
                                               use.wildcard);
  d->help_ctx = use.help_ctx;
  return d;
}

std::optional<std::string> RunFileSelect(TApplication& app, const TFileSelectUse& use,
                                         const std::string& name) {
  auto dialog = TApplication::ValidView(MakeFileSelectDialog(use));
  if (!dialog) return std::nullopt;
  if (!name.empty()) {
    dialog->NameLine->SetText(name);
    dialog->SetCurrent(dialog->NameLine);
  }
  // Any result but cmCancel counts as a choice, so an empty name line gives an empty string, not
  // nullopt.
  if (app.ExecView(dialog.get()) == cmCancel) return std::nullopt;
  return dialog->GetFileName();
}

}  // namespace nork
