// The file selection dialog: a file name line, a "Current ~D~irectory" line
// holding the shown directory with its wildcard, and the list of that
// directory's subdirectories and matching files. Load INI and Save INI run
// it; the list dialogs are built on it. It never opens the chosen file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_commands.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"

namespace nork {

// One listed name with its modification time in local time.
struct TDirEntry {
  std::string Name;
  bool IsDir = false;
  int Year = 0;  // e.g. 1992
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
};
using TDirEntries = std::vector<TDirEntry>;

// A path cut into its directory (up to and with the last '/'), its name and
// its extension (from the name's last '.', with the dot).
struct TPathParts {
  std::string Dir;
  std::string Name;
  std::string Ext;
};
TPathParts SplitPath(std::string_view path);

// An absolute directory ending with '/', without "." and ".." steps; a
// relative one is taken from the current directory.
std::string NormalDirectory(std::string_view dir);
// path below the directory dir (which ends with '/') as a path relative to
// dir; any other path unchanged.
std::string RelativePath(const std::string& path, const std::string& dir);
// Whether name matches pattern ('*' any run, '?' any one character) without
// regard to case; a pattern ending in ".*" also matches names without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// The subdirectories of path's directory (with "." and ".."), then its files
// that match path's wildcard, each part in name order. A directory that cannot
// be read gives an empty or shorter list.
TDirEntries ListDirectory(const std::string& path);
// The whole row of an entry: the name from column 1, "DIR" at column 10, the
// date dd-mm-yy from column 14 and the time hh:mm from column 23. A name that
// would reach the next column is cut one blank before it, its last shown
// character replaced by '~'; the entry keeps the whole name.
std::string DirEntryRow(const TDirEntry& entry);

class TFileListViewer : public TListViewer {
 public:
  TFileListViewer(const TRect& bounds, TScrollBar* v_bar);

  // The inherited move, then cmEntryFocused to the owner.
  void FocusItem(int item) override;
  std::string GetText(int item, int max_len) const override;
  // cmDirChosen for a directory, cmFileChosen for a file, to the owner.
  void SelectItem(int item) override;

  // Shows the owner's listing (count, range and redraw).
  void SetEntries(const TDirEntries* entries);
  // The focused entry, or null when the list is empty.
  const TDirEntry* FocusedEntry() const;

  const TDirEntries* Entries = nullptr;
  int Count = 0;
};

class TFileSelectDialog : public TDialog {
 public:
  // Bounds (x,1)-(x+33,22); the directory line starts with the wildcard.
  TFileSelectDialog(const std::string& title, const std::string& confirm,
                    const std::string& input_label, int x, const std::string& wildcard);
  ~TFileSelectDialog() override;

  void HandleEvent(TEvent& event) override;

  // Empty for an empty name line; the line as typed when it has a directory
  // part; otherwise the shown directory followed by the typed name.
  std::string GetFileName() const;
  // Path := the directory of s (the current one when it has none) ending in
  // '/', then its name ("*" when empty) and extension (".*" when empty).
  void SetPath(const std::string& s);
  void ReadDirectory();
  void FreeEntries();

  TDirEntries Entries;
  std::string Path;  // the shown directory followed by the wildcard
  TFileListViewer* FileList = nullptr;
  TInputLine* DirLine = nullptr;
  TInputLine* NameLine = nullptr;

 protected:
  // For dialogs that lay out their own controls on the dialog base.
  TFileSelectDialog(const TRect& bounds, const std::string& title);
  // Shows Path in the directory line and lists its directory.
  void ShowPath();

 private:
  void EntryFocused();
  void DirChosen();
  void TakeDirLine();
};

// The two uses in the menu.
struct TFileSelectUse {
  const char* title;
  const char* confirm;
  const char* input_label;
  int x;
  const char* wildcard;
  uint16_t help_ctx;
};
inline constexpr TFileSelectUse kLoadIniUse = {
    "LOAD an INI-file", "~L~OAD", "Load ~I~NI-file", 5, "*.INI", hcLoadDialog};
inline constexpr TFileSelectUse kSaveIniUse = {
    "SAVE an INI-file", "~S~AVE", "SAVE ~I~NI-file", 40, "*.INI", hcSaveDialog};

std::unique_ptr<TFileSelectDialog> MakeFileSelectDialog(const TFileSelectUse& use);
// Runs the dialog modally: the chosen file specification, or none when it
// was cancelled (or could not be made). A non-empty `name` fills the name
// line, which then has the focus.
std::optional<std::string> RunFileSelect(TApplication& app, const TFileSelectUse& use,
                                         const std::string& name = "");

}  // namespace nork
