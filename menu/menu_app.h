// The menu program's application: start-up from a settings file, the menu
// bar and the status line with its hints, the commands, change tracking with
// the "SAVE CHANGES ?" query, and Start Extraction.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menu/menu_data.h"
#include "ui/application.h"

namespace nork {

class THintStatusLine : public TStatusLine {
 public:
  using TStatusLine::TStatusLine;
  std::string Hint(uint16_t help_ctx) override;
};

// A settings file name: ".INI" is added when the name after the last '/' has
// no dot. Start-up and Save INI follow this one rule.
std::string WithIniExtension(std::string name);
// The settings file named by the program's first argument, with the rule
// above; no argument (or an empty one) gives "NORK.INI".
std::string SettingsFileName(int argc, const char* const* argv);

class TMenuApp : public TApplication {
 public:
  // Reads the settings file (showing its message when its contents are
  // rejected, or when a file the user named is not there) before the program
  // runs. program_dir is the program's own directory, where F1 looks for the
  // help file after the current directory.
  TMenuApp(TEventSource& source, TScreenOutput* output, TPoint screen_size, TPaletteKind kind,
           const std::string& settings_file, const std::string& program_dir = "",
           bool settings_named = false);

  void GetEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  void HandleEvent(TEvent& event) override;
  std::unique_ptr<TMenuBar> InitMenuBar(TRect bounds) override;
  std::unique_ptr<TStatusLine> InitStatusLine(TRect bounds) override;

  // 1 after Start Extraction, else 0.
  int ExitCode() const { return ExitStatus; }

  TMenuData Data;   // the settings as currently edited
  TMenuData Saved;  // as last loaded, saved or set up at start

 private:
  void Start(const std::string& settings_file, bool named);
  // Runs one of the menu's own commands; false for any other command.
  bool RunCommand(uint16_t command);
  // Asks "SAVE CHANGES ?" when Data differs from Saved. True when the edited
  // settings may go: nothing unsaved, "Proceed", or "Save changes" followed
  // by a save that wrote the file; false after "Cancel" and after a save
  // that was cancelled or failed.
  bool MayDiscardChanges();
  void LoadIni();
  // True when the settings were written (Saved is then Data).
  bool SaveIni();
  void StartExtraction();
  void OpenHelp();
  // Whether the settings may be written to `name`: it is not there, it is as
  // it was loaded or saved, or it holds these very settings; otherwise the
  // "REPLACE FILE ?" query decides.
  bool MayReplace(const std::string& name);
  // Writes Data as a settings file through a temporary, so a failure leaves
  // the old file whole; false (after the error box) when that failed.
  bool WriteSettingsFile(const std::string& name);

  std::string FileName;  // the settings file last loaded or saved, or the one named at start
  std::optional<std::string> LoadedBytes;  // its bytes then; none when it was not there
  int ExitStatus = 0;
  std::string ProgramDir;
  std::vector<uint8_t> Palette;
};

}  // namespace nork
