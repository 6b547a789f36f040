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

// The settings file named by the program's first argument: ".INI" is added
// to a name without a dot; no argument (or an empty one) gives "NORK.INI".
std::string SettingsFileName(int argc, const char* const* argv);

class TMenuApp : public TApplication {
 public:
  // Reads the settings file (showing its message when its contents are
  // rejected) before the program runs.
  TMenuApp(TEventSource& source, TScreenOutput* output, TPoint screen_size, TPaletteKind kind,
           const std::string& settings_file);

  void GetEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  void HandleEvent(TEvent& event) override;
  std::unique_ptr<TMenuBar> InitMenuBar(TRect bounds) override;
  std::unique_ptr<TStatusLine> InitStatusLine(TRect bounds) override;

  // 1 after Start Extraction, else 0.
  int ExitCode() const { return exit_code_; }

  TMenuData Data;   // the settings as currently edited
  TMenuData Saved;  // as last loaded, saved or set up at start

 private:
  void Start(const std::string& settings_file);
  void RunCommand(uint16_t command);
  void LoadIni();
  void SaveIni();
  void StartExtraction();
  void OpenHelp();
  // Writes Data as a settings file; false (after the error box) when the file
  // cannot be created.
  bool WriteSettingsFile(const FILE_SPEC& name);
  // The file chosen in the file selection dialog; none while it does not exist.
  std::optional<FILE_SPEC> ChooseFile(const char* title, int help_ctx);

  int exit_code_ = 0;
  std::vector<uint8_t> palette_;
};

}  // namespace nork
