#include "menu/menu_app.h"

#include <array>

#include "menu/menu_commands.h"
#include "menu/message_boxes.h"
#include "menu/parameters_dialog.h"
#include "menu/syntax_dialog.h"
#include "settings/file_access.h"

namespace nork {

namespace {

constexpr std::array<uint8_t, 3> kHelpColors = {0x30, 0x3E, 0x1E};
constexpr std::array<uint8_t, 3> kHelpMono = {0x07, 0x0F, 0x70};

}  // namespace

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

std::string SettingsFileName(int argc, const char* const* argv) {
  std::string name = argc > 1 && argv[1] ? std::string(argv[1]).substr(0, kFieldWidth) : "";
  if (name.empty()) return "NORK.INI";
  if (name.find('.') == std::string::npos) name += ".INI";
  return name;
}

TMenuApp::TMenuApp(TEventSource& source, TScreenOutput* output, TPoint screen_size,
                   TPaletteKind kind, const std::string& settings_file)
    : TApplication(source, output, screen_size, kind) {
  InitViews();
  palette_ = StandardPalette();
  const auto& extra = kind == TPaletteKind::kColor ? kHelpColors : kHelpMono;
  palette_.insert(palette_.end(), extra.begin(), extra.end());
  double_delay = 10;
  // Until the file selection dialog and the list dialogs exist.
  for (uint16_t c : {cmLoadIni, cmSaveIni, cmSourceFiles, cmTargetModules}) DisableCommand(c);
  Start(settings_file);
}

void TMenuApp::Start(const std::string& settings_file) {
  TextFile file;
  SETTINGS s = DefaultSettings();
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  READ_SETTINGS(file, s, MakeFileSpec(settings_file), ok, message, code);
  if (!ok) s = DefaultSettings();
  SettingsToMenuData(s, Data);
  // Only a file that opened can have been rejected; an open that failed with
  // error code 1 is no rejection.
  if (ok && code == 1) ErrorBox(*this, message);
  Saved = Data;
}

TPalette TMenuApp::GetPalette() const {
  return palette_;
}

std::unique_ptr<TMenuBar> TMenuApp::InitMenuBar(TRect r) {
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
  if (event.what == evCommand && event.message.command == cmHelp) {
    OpenHelp();
    ClearEvent(event);
  }
}

void TMenuApp::HandleEvent(TEvent& event) {
  if (event.what == evCommand && event.message.command == cmQuit && !SameMenuData(Saved, Data)) {
    const uint16_t answer = AskSaveChanges(*this);
    if (answer == cmCancel) {
      ClearEvent(event);
    } else if (answer == cmYes) {
      SaveIni();
    }
  }
  TApplication::HandleEvent(event);
  if (event.what == evCommand && event.message.command >= cmParameters &&
      event.message.command <= cmStartExtraction) {
    RunCommand(event.message.command);
    ClearEvent(event);
  }
}

void TMenuApp::RunCommand(uint16_t command) {
  switch (command) {
    case cmParameters:
      RunParameters(*this, Data);
      break;
    case cmSyntax:
      RunSyntax(*this, Data);
      break;
    case cmAbout:
      if (auto about = ValidView(MakeAboutBox())) ExecView(about.get());
      break;
    case cmLoadIni:
      LoadIni();
      break;
    case cmSaveIni:
      SaveIni();
      break;
    case cmStartExtraction:
      StartExtraction();
      break;
    default:  // the file lists come with their dialogs
      break;
  }
}

std::optional<FILE_SPEC> TMenuApp::ChooseFile(const char*, int) {
  return std::nullopt;
}

void TMenuApp::LoadIni() {
  if (!SameMenuData(Saved, Data)) {
    const uint16_t answer = AskSaveChanges(*this);
    if (answer == cmCancel) return;
    if (answer == cmYes) SaveIni();
  }
  const auto name = ChooseFile("LOAD an INI-file", hcLoadDialog);
  if (!name) return;
  TextFile file;
  SETTINGS s = DefaultSettings();
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  READ_SETTINGS(file, s, *name, ok, message, code);
  if (!ok || code == 1) ErrorBox(*this, message);
  if (!ok) return;
  SettingsToMenuData(s, Data);
  Saved = Data;
}

void TMenuApp::SaveIni() {
  const auto name = ChooseFile("SAVE an INI-file", hcSaveDialog);
  if (name && WriteSettingsFile(*name)) Saved = Data;
}

bool TMenuApp::WriteSettingsFile(const FILE_SPEC& name) {
  TextFile file;
  bool ok = false;
  int16_t code = 0;
  Text132 message = BlankText();
  OPEN_FILE(file, name, true, ok, code, message);
  if (!ok) {
    ErrorBox(*this, message);
    return false;
  }
  SETTINGS s = DefaultSettings();
  MenuDataToSettings(Data, s);
  WRITE_SETTINGS(file, s);
  CLOSE_FILE(file, code);
  if (code != 0) throw IoError("cannot close " + std::string(TextOf(name)));
  return true;
}

void TMenuApp::StartExtraction() {
  if (!WriteSettingsFile(MakeFileSpec("NORK.INI"))) return;
  exit_code_ = 1;
  EndModal(cmQuit);
}

void TMenuApp::OpenHelp() {
  // The help window comes with the help-file reader.
}

}  // namespace nork
