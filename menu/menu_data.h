// TMenuData: the settings as the menu program edits them, and their
// conversion to and from the SETTINGS record of the settings file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace nork {

// Maximum lengths of the record's strings.
inline constexpr size_t kMaxComment = 10;
inline constexpr size_t kMaxMode = 16;
inline constexpr size_t kMaxDestination = 10;
inline constexpr size_t kMaxExtractionMode = 9;
inline constexpr size_t kMaxFileSpec = 132;

struct TModuleName {
  std::string Name;  // file name with extension
  std::string Dir;   // directory ending with '/', or empty
};

struct TMenuData {
  std::string LeftComment;   // the left comment followed by the command character
  std::string RightComment;  // the command character followed by the right comment
  char CommandChar = ' ';
  std::string EndMarker;
  char OptionMarker = ' ';
  std::string Mode;  // INTERACTIVE_MODE, AUTO_MODE, DEBUG_MODE or HELPFUL_MODE
  bool FaultCorrection = false;
  std::string Destination;  // NONE, TERMINAL, FILE or BOTH
  std::string ReportFile;
  int16_t SourceCount = 0;
  std::array<std::string, kMaxInputFiles> Sources;
  std::string ExtractionMode;  // OMITTED or EXTRACTED
  int16_t ModuleCount = 0;
  std::array<TModuleName, kMaxModules> Modules;
  std::string ModuleDir;
};

// Every text field with all its blanks removed, cut to the field's maximum.
void SettingsToMenuData(const SETTINGS& s, TMenuData& d);
// The same pairs the other way; nothing else of s is written.
void MenuDataToSettings(const TMenuData& d, SETTINGS& s);
// True when no setting differs (list entries are compared up to the count).
bool SameMenuData(const TMenuData& a, const TMenuData& b);

// The record with the default settings.
TMenuData DefaultMenuData();

}  // namespace nork
