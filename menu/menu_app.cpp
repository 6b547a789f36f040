/*
 * Connects three forms of the settings: the file, the SETTINGS record that READ_SETTINGS and
 * WRITE_SETTINGS exchange with it, and the TMenuData the dialogs edit. Commands pass from
 * HandleEvent to RunCommand, which opens a dialog on Data or starts a load, a save or an
 * extraction; help is answered earlier, in GetEvent. Saved, FileName and LoadedBytes describe the
 * last file loaded or saved and change together with it. Comparing Data with Saved decides whether
 * unsaved edits are queried, and comparing a file's present bytes with LoadedBytes helps decide
 * whether overwriting it is queried.
 */
#include "menu/menu_app.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/text/replacing_file.h"
#include "menu/file_select_dialog.h"
#include "menu/help_dialog.h"
#include "menu/list_edit_dialog.h"
#include "menu/menu_commands.h"
#include "menu/message_boxes.h"
#include "menu/parameters_dialog.h"
#include "menu/syntax_dialog.h"
#include "settings/file_access.h"

namespace nork {

namespace {

constexpr std::array<uint8_t, 3> kHelpColors = {0x30, 0x3E, 0x1E};
constexpr std::array<uint8_t, 3> kHelpMono = {0x07, 0x0F, 0x70};

// What the error box says about a settings file that did not open: the
// reader's own message for a missing one, the reason for one that exists but
// cannot be read (a directory, a file without read permission).
Text132 OpenFailureMessage(const std::string& name, int16_t code, const Text132& message) {
  // Code 0 carries no system reason, and strerror would describe it as success, so the reader's
  // message serves there too.
  if (code == ENOENT || code == 0) return message;
  return MakeText("CANNOT READ " + name + ": " + std::strerror(code));
}

// The bytes of a regular file; none when there is none of that name or it
// cannot be read. (A named pipe is never opened: that could wait forever.)
std::optional<std::string> FileBytes(const std::string& name) {
  std::error_code error;
  // The overload with an error code does not throw; a missing file or a failed status query simply
  // gives false.
  if (!std::filesystem::is_regular_file(name, error)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file gives an empty string, which is a value and so differs from the "no such file"
  // result.
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

// Whether the file reads as a settings file that holds exactly `data`.
bool HoldsSettings(const std::string& name, const TMenuData& data) {
  TextReader file;
  SETTINGS s = DefaultSettings();
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  READ_SETTINGS(file, s, MakeFileSpec(name), ok, message, code);
  // A file can open and still be rejected, so ok alone is not enough.
  if (!ok || code != 0) return false;
  TMenuData held;
  // Comparing as menu data ignores differences in the file's text that do not change a setting.
  SettingsToMenuData(s, held);
  return SameMenuData(held, data);
}

}  // namespace

// Covers the help contexts that InitMenuBar gives its titles and items, and the help window's. A
// new menu item needs a case here, or its hint stays empty.
std::string THintStatusLine::Hint(uint16_t help_ctx) {
  switch (help_ctx) {
    case hcHelpWindow:
      return "Get Help on using the Help function";
    case hcProjectMenu:
      return "Project menu";
    case hcSettingsMenu:
      return "Settings menu";
    case hcStartExtraction:
      return "Start NORK with current settings";
    case hcLoadIni:
      return "Load settings from disk";
    case hcSaveIni:
      return "Save settings on disk";
    case hcAbout:
      return "Show copyright information";
    case hcExit:
      return "Quit program without saving settings";
    case hcSourceFiles:
      return "Select source files";
    case hcTargetModules:
      return "Select modules to be extracted/omitted";
    case hcParameters:
      return "Set various parameters";
    case hcSyntax:
      return "Set Syntax of NORK lines";
    default:
      return "";
  }
}

std::string WithIniExtension(std::string name) {
  // Only the part after the last '/' counts: "conf.d/my" has last_part 7, finds no dot from there
  // on and becomes "conf.d/my.INI". A name that is empty or ends in '/' has no last part and stays
  // as it is.
  const size_t last_part = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
  if (last_part < name.size() && name.find('.', last_part) == std::string::npos) name += ".INI";
  return name;
}

std::string SettingsFileName(int argc, const char* const* argv) {
  // The argument is cut to kFieldWidth before the extension rule is applied.
  const std::string name = argc > 1 && argv[1] ? std::string(argv[1]).substr(0, kFieldWidth) : "";
  return name.empty() ? "NORK.INI" : WithIniExtension(name);
}

TMenuApp::TMenuApp(TEventSource& source, TScreenOutput* output, TPoint screen_size,
                   TPaletteKind kind, const std::string& settings_file,
                   const std::string& program_dir, bool settings_named)
    : TApplication(source, output, screen_size, kind), ProgramDir(program_dir) {
  // Every layout of the menu is made for 80 x 25.
  SetMinimumScreen({80, 25});
  // Called from this constructor because virtual calls made while the base constructor runs would
  // not reach the overrides of InitMenuBar and InitStatusLine.
  InitViews();
  Palette = StandardPalette();
  const auto& extra = kind == TPaletteKind::kColor ? kHelpColors : kHelpMono;
  // Appended at the end, so the standard entries keep their positions.
  Palette.insert(Palette.end(), extra.begin(), extra.end());
  double_delay = 10;
  // Comes last because it may show an error box, which needs the views and the palette.
  Start(settings_file, settings_named);
}

void TMenuApp::Start(const std::string& settings_file, bool named) {
  TextReader file;
  SETTINGS s = DefaultSettings();
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  READ_SETTINGS(file, s, MakeFileSpec(settings_file), ok, message, code);
  // Drops anything the reader may have put into s before it failed.
  if (!ok) s = DefaultSettings();
  SettingsToMenuData(s, Data);
  // Only a file that opened can have been rejected; an open that failed with
  // error code 1 is no rejection. A missing NORK.INI silently gives the
  // defaults; a missing file the user named, or one that is there but cannot
  // be read, is reported.
  if (ok && code == 1) ErrorBox(*this, message);
  if (!ok && code == ENOENT && named) {
    ErrorBox(*this, settings_file + " not found; the default settings are shown");
  } else if (!ok && code != ENOENT && code != 0) {
    ErrorBox(*this, OpenFailureMessage(settings_file, code, message));
  }
  Saved = Data;
  FileName = settings_file;
  // When the file was missing this stays empty, so a file of that name that turns up later does
  // not pass MayReplace as unchanged.
  LoadedBytes = ok ? FileBytes(settings_file) : std::nullopt;
}

TPalette TMenuApp::GetPalette() const {
  return Palette;
}

std::unique_ptr<TMenuBar> TMenuApp::InitMenuBar(TRect r) {
  // Keeps only the top row of the rectangle; InitStatusLine likewise keeps only the bottom one.
  r.b.y = r.a.y + 1;
  return std::make_unique<TMenuBar>(
      r, std::vector<TSubMenu>{
             {"~P~roject",
              hcProjectMenu,
              {{"Start ~E~xtraction", cmStartExtraction, kbF9, hcStartExtraction, "F9"},
               {"~L~oad INI-file...", cmLoadIni, kbF6, hcLoadIni, "F6"},
               {"~S~ave INI-file...", cmSaveIni, kbF7, hcSaveIni, "F7"},
               {"~A~bout...", cmAbout, kbNoKey, hcAbout, ""},
               TMenuItem::Separator(),
               {"E~x~it", cmQuit, kbAlt('X'), hcExit, "ALT-X"}}},
             {"~S~ettings",
              hcSettingsMenu,
              {{"Source~f~iles...", cmSourceFiles, kbF2, hcSourceFiles, "F2"},
               {"Target~m~odules...", cmTargetModules, kbF3, hcTargetModules, "F3"},
               {"~P~arameters...", cmParameters, kbF4, hcParameters, "F4"},
               {"~S~yntax...", cmSyntax, kbF5, hcSyntax, "F5"}}}});
}

std::unique_ptr<TStatusLine> TMenuApp::InitStatusLine(TRect r) {
  r.a.y = r.b.y - 1;
  // The ranges 0, 1, 2 and 3 to 0xFFFF leave no help context without a definition.
  return std::make_unique<THintStatusLine>(
      r, std::vector<TStatusDef>{{0,
                                  0,
                                  {{"~Alt-X~ Exit", kbAlt('X'), cmQuit},
                                   {"~F1~ Help", kbF1, cmHelp},
                                   {"~F2~ Sources", kbF2, cmSourceFiles},
                                   {"~F3~ Modules", kbF3, cmTargetModules},
                                   {"~F9~ Start Extraction", kbF9, cmStartExtraction},
                                   {"~F10~ Menu", kbF10, cmMenu}}},
                                 {1, 1, {{"You're dragging something...", kbNoKey, 0}}},
                                 {2, 2, {{"~F1~ Help", kbF1, cmHelpOnHelp}}},
                                 {3, 0xFFFF, {{"~F1~ Help", kbF1, cmHelp}}}});
}

void TMenuApp::GetEvent(TEvent& event) {
  TApplication::GetEvent(event);
  // Help is taken while the event is being fetched, before it is handed to a view; clearing it
  // keeps the caller from seeing the command as well.
  if (event.what == evCommand && event.message.command == cmHelp) {
    OpenHelp();
    ClearEvent(event);
  }
}

void TMenuApp::HandleEvent(TEvent& event) {
  // The query must come before the base class handles cmQuit. After a refusal the event is
  // cleared, so neither the base class nor RunCommand acts on it.
  if (event.what == evCommand && event.message.command == cmQuit && !MayDiscardChanges())
    ClearEvent(event);
  TApplication::HandleEvent(event);
  if (event.what == evCommand && RunCommand(event.message.command)) ClearEvent(event);
}

// True means the command was recognized, not that it succeeded: a cancelled dialog also gives
// true, and the event is cleared.
bool TMenuApp::RunCommand(uint16_t command) {
  switch (command) {
    case cmParameters:
      RunParameters(*this, Data);
      return true;
    case cmSyntax:
      RunSyntax(*this, Data);
      return true;
    case cmSourceFiles:
      RunSourceList(*this, Data);
      return true;
    case cmTargetModules:
      RunModuleList(*this, Data);
      return true;
    case cmAbout:
      if (auto about = ValidView(MakeAboutBox())) ExecView(about.get());
      return true;
    case cmLoadIni:
      LoadIni();
      return true;
    case cmSaveIni:
      SaveIni();
      return true;
    case cmStartExtraction:
      StartExtraction();
      return true;
    default:
      return false;
  }
}

bool TMenuApp::MayDiscardChanges() {
  // Compares contents, so an edit that was changed back by hand brings no query.
  if (SameMenuData(Saved, Data)) return true;
  switch (AskSaveChanges(*this)) {
    case cmCancel:
      return false;
    case cmYes:
      return SaveIni();
    default:
      return true;
  }
}

void TMenuApp::LoadIni() {
  if (!MayDiscardChanges()) return;
  const auto name = RunFileSelect(*this, kLoadIniUse);
  if (!name) return;
  TextReader file;
  SETTINGS s = DefaultSettings();
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  READ_SETTINGS(file, s, MakeFileSpec(*name), ok, message, code);
  // Returning here leaves Data, Saved, FileName and LoadedBytes as they were.
  if (!ok) {
    ErrorBox(*this, OpenFailureMessage(*name, code, message));
    return;
  }
  // A rejected file is reported, but loading goes on with the settings the reader left in s.
  if (code == 1) ErrorBox(*this, message);
  SettingsToMenuData(s, Data);
  Saved = Data;
  FileName = *name;
  LoadedBytes = FileBytes(*name);
}

bool TMenuApp::SaveIni() {
  const auto chosen = RunFileSelect(*this, kSaveIniUse, FileName);
  if (!chosen) return false;
  // The extension is added before the check, so the query and the write concern the same file: for
  // "my" both use "my.INI".
  const std::string name = WithIniExtension(*chosen);
  if (!MayReplace(name) || !WriteSettingsFile(name)) return false;
  // Reached only after a successful write; a cancelled or failed save keeps the changes marked as
  // unsaved.
  Saved = Data;
  FileName = name;
  LoadedBytes = FileBytes(name);
  return true;
}

bool TMenuApp::MayReplace(const std::string& name) {
  const auto bytes = FileBytes(name);
  // Runs from the cheapest test to the dearest, parsing the file only when its bytes differ. The
  // name is not compared, so a file with the same bytes under another name passes too.
  if (!bytes || bytes == LoadedBytes || HoldsSettings(name, Data)) return true;
  return AskReplaceFile(*this, name);
}

bool TMenuApp::WriteSettingsFile(const std::string& name) {
  if (name.empty()) {
    ErrorBox(*this, "NO FILE SPECIFIED");
    return false;
  }
  SETTINGS s = DefaultSettings();
  MenuDataToSettings(Data, s);
  // The new file takes the old one's place only when it was written whole.
  ReplacingFile file;
  // Zero means success.
  if (file.Open(name, ReplacingFile::Durability::kSynced) != 0) {
    ErrorBox(*this, "CANNOT CREATE FILE " + name);
    return false;
  }
  WRITE_SETTINGS(file.File(), s);
  // WRITE_SETTINGS reports nothing here, so the result of Commit is what tells whether the file
  // was written.
  if (const ReplaceResult result = file.Commit(); !result.Done()) {
    ErrorBox(*this, "CANNOT WRITE FILE " + name + ": " + result.Why());
    return false;
  }
  return true;
}

void TMenuApp::StartExtraction() {
  // The settings go to NORK.INI whatever FileName is: after loading "my.INI", that file stays
  // unchanged. A refused query or a failed write keeps the menu running.
  if (!MayReplace("NORK.INI") || !WriteSettingsFile("NORK.INI")) return;
  ExitStatus = 1;
  // Ends the run directly instead of sending a cmQuit event, so the unsaved-changes query in
  // HandleEvent is not reached. ExitStatus is set by then for ExitCode to return.
  EndModal(cmQuit);
}

void TMenuApp::OpenHelp() {
  OpenHelpWindow(*this, ProgramDir);
}

}  // namespace nork
