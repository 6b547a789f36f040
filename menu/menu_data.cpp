#include "menu/menu_data.h"

#include <algorithm>
#include <utility>

namespace nork {

namespace {

// The whole fixed-width array without any blank, cut to max.
std::string Squeezed(const Text132& text, size_t max) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  if (out.size() > max) out.resize(max);
  return out;
}

// A file name: characters 1 to length without trailing blanks. Blanks inside
// a name belong to it (file names here may hold them), so they are kept.
std::string FileName(const FILE_SPEC& spec, size_t max) {
  std::string name(TextOf(spec));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > max) name.resize(max);
  return name;
}

std::string Cut(const std::string& s, size_t max) {
  return s.substr(0, std::min(s.size(), max));
}

int16_t ClampCount(int16_t count, int max) {
  return static_cast<int16_t>(std::clamp<int>(count, 0, max));
}

}  // namespace

void SettingsToMenuData(const SETTINGS& s, TMenuData& d) {
  d.LeftComment = Squeezed(s.LEFT_COMMENT.text, kMaxComment);
  d.RightComment = Squeezed(s.RIGHT_COMMENT.text, kMaxComment);
  d.CommandChar = s.COMMAND_CHAR;
  d.EndMarker = Squeezed(s.END_STRING.text, kMaxComment);
  d.OptionMarker = s.OPTION_MARKER;
  d.Mode = Squeezed(s.MODE, kMaxMode);
  d.FaultCorrection = s.FAULT_CORRECTION;
  d.Destination = Squeezed(s.DESTINATION, kMaxDestination);
  d.ReportFile = FileName(s.REPORT_FILE, kMaxFileSpec);
  // An entry whose name is only blanks names no file; it is left out, since
  // written back as an empty line it would end its list and shift every line
  // after it into the wrong place.
  d.SourceCount = 0;
  for (int i = 0; i < ClampCount(s.INPUT_COUNT, kMaxInputFiles); ++i) {
    std::string name = FileName(s.INPUT_FILES[i], kMaxFileSpec);
    if (!name.empty()) d.Sources[d.SourceCount++] = std::move(name);
  }
  d.ExtractionMode = Squeezed(s.MODULES_MODE, kMaxExtractionMode);
  d.ModuleCount = 0;
  for (int i = 0; i < ClampCount(s.MODULE_COUNT, kMaxModules); ++i) {
    TModuleName module{FileName(s.MODULES[i].NAME, kMaxFileSpec),
                       FileName(s.MODULES[i].DIRECTORY, kMaxFileSpec)};
    if (!module.Name.empty()) d.Modules[d.ModuleCount++] = std::move(module);
  }
  d.ModuleDir = FileName(s.MODULE_DIRECTORY, kMaxFileSpec);
}

void MenuDataToSettings(const TMenuData& d, SETTINGS& s) {
  s.LEFT_COMMENT = MakeTextLine(Cut(d.LeftComment, kMaxComment));
  s.RIGHT_COMMENT = MakeTextLine(Cut(d.RightComment, kMaxComment));
  s.COMMAND_CHAR = d.CommandChar;
  s.END_STRING = MakeTextLine(Cut(d.EndMarker, kMaxComment));
  s.OPTION_MARKER = d.OptionMarker;
  s.MODE = MakeText(d.Mode);
  s.FAULT_CORRECTION = d.FaultCorrection;
  s.DESTINATION = MakeText(d.Destination);
  s.REPORT_FILE = MakeFileSpec(d.ReportFile);
  s.INPUT_COUNT = ClampCount(d.SourceCount, kMaxInputFiles);
  for (int i = 0; i < s.INPUT_COUNT; ++i) s.INPUT_FILES[i] = MakeFileSpec(d.Sources[i]);
  s.MODULES_MODE = MakeText(d.ExtractionMode);
  s.MODULE_COUNT = ClampCount(d.ModuleCount, kMaxModules);
  for (int i = 0; i < s.MODULE_COUNT; ++i) {
    s.MODULES[i].NAME = MakeFileSpec(d.Modules[i].Name);
    s.MODULES[i].DIRECTORY = MakeFileSpec(d.Modules[i].Dir);
  }
  s.MODULE_DIRECTORY = MakeFileSpec(d.ModuleDir);
}

bool SameMenuData(const TMenuData& a, const TMenuData& b) {
  if (a.LeftComment != b.LeftComment || a.RightComment != b.RightComment ||
      a.CommandChar != b.CommandChar || a.EndMarker != b.EndMarker ||
      a.OptionMarker != b.OptionMarker || a.Mode != b.Mode ||
      a.FaultCorrection != b.FaultCorrection || a.Destination != b.Destination ||
      a.ReportFile != b.ReportFile || a.ExtractionMode != b.ExtractionMode ||
      a.SourceCount != b.SourceCount || a.ModuleCount != b.ModuleCount ||
      a.ModuleDir != b.ModuleDir)
    return false;
  for (int i = 0; i < a.SourceCount; ++i)
    if (a.Sources[i] != b.Sources[i]) return false;
  for (int i = 0; i < a.ModuleCount; ++i)
    if (a.Modules[i].Dir != b.Modules[i].Dir || a.Modules[i].Name != b.Modules[i].Name)
      return false;
  return true;
}

TMenuData DefaultMenuData() {
  TMenuData d;
  SettingsToMenuData(DefaultSettings(), d);
  return d;
}

}  // namespace nork
