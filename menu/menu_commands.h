// The menu program's command numbers and help contexts.
#pragma once

#include <cstdint>

#include "ui/event.h"

namespace nork {

enum : uint16_t {
  cmParameters = 100,
  cmSyntax = 101,
  cmSourceFiles = 102,
  cmTargetModules = 103,
  cmAbout = 104,
  cmLoadIni = 105,
  cmSaveIni = 106,
  cmStartExtraction = 107,
  cmShowSyntax = 108,
  // Inside the file selection dialog and the list dialogs.
  cmEntryFocused = 150,  // the file list focused an entry
  cmDirChosen = 151,     // a directory entry was selected
  cmMoveEntries = 152,   // start or finish a move
  cmRemoveEntries = 153,
  cmFileChosen = 154,  // a file entry was selected
  cmUseFile = 155,
  // The help window.
  cmBack = 240,
  cmHelpOnHelp = 241,
};

// Help contexts: every menu, menu item and dialog has one.
enum : uint16_t {
  hcHelpWindow = 2,
  hcProjectMenu = 3,
  hcSettingsMenu = 4,
  hcStartExtraction = 5,
  hcLoadIni = 6,
  hcLoadDialog = 7,
  hcSaveIni = 8,
  hcSaveDialog = 9,
  hcAbout = 10,
  hcExit = 11,
  hcSourceFiles = 12,
  hcTargetModules = 13,
  hcParameters = 14,
  hcSyntax = 15,
  hcSourceListDialog = 19,
  hcModuleListDialog = 20,
  hcParametersDialog = 25,
  hcSyntaxDialog = 26,
  hcShowSyntax = 29,
  hcErrorBox = 30,
  hcSaveChanges = 32,
};

}  // namespace nork
