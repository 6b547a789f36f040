// The list dialogs "Select source files" and "Select target modules": a
// wider file selection dialog whose right-hand list holds the entries being
// edited. "~U~se" appends the picked file (relative to the current
// directory when it lies below it), "~M~ove" moves the marked entries
// in two steps (start, then select the row to put them above), "~R~emove"
// deletes the marked entries or the focused one. The entries are file
// specifications; the dialogs never open them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu/entry_list_viewer.h"
#include "menu/file_select_dialog.h"
#include "menu/menu_data.h"
#include "ui/cluster.h"

namespace nork {

class TListEditDialog : public TFileSelectDialog {
 public:
  // Bounds (x,1)-(x+70,22); entries beyond the largest list are dropped.
  TListEditDialog(const std::string& title, const std::string& confirm,
                  const std::string& input_label, const std::string& dir_label, int x,
                  const std::string& wildcard, const std::vector<std::string>& entries,
                  int max_entries);

  void HandleEvent(TEvent& event) override;

  // The entries as last shown.
  std::vector<std::string> GetEntryList() const;

  TListItems Items;  // entry i at index i - 1
  int ItemCount = 0;
  int MaxEntries = 0;
  TEntryListViewer* EntryList = nullptr;

 private:
  void TakeEntries();
  void Use();
  void Remove();
  void Move();
  void StartMove();
  void FinishMove();
};

class TSourceListDialog : public TListEditDialog {
 public:
  // Browses the directory of the first source (the current one when there
  // is none).
  explicit TSourceListDialog(const std::vector<std::string>& sources);
};

class TModuleListDialog : public TListEditDialog {
 public:
  // Browses module_dir (the current directory when it is empty).
  TModuleListDialog(const std::vector<std::string>& modules, const std::string& extraction_mode,
                    const std::string& module_dir);

  // The entries, "OMITTED" or "EXTRACTED", and the shown Path (max 132).
  void GetModuleResult(std::vector<std::string>& list, std::string& extraction_mode,
                       std::string& module_dir) const;

  TRadioButtons* ModeButtons = nullptr;
};

// cmSourceFiles and cmTargetModules: run the dialog and, unless it is
// cancelled, store its result into data.
void RunSourceList(TApplication& app, TMenuData& data);
void RunModuleList(TApplication& app, TMenuData& data);

}  // namespace nork
