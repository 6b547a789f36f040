// NORK_MNU, the menu program: edits the settings and ends with status 1 when
// the user starts an extraction (a script then runs NORK_2), else with 0.
#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>

#include "menu/menu_app.h"
#include "settings/file_access.h"
#include "ui/terminal.h"

namespace {

int Run(int argc, char** argv) {
  const std::string settings_file = nork::SettingsFileName(argc, argv);
  nork::InstallTerminalRestore();
  nork::TTerminal terminal;
  nork::TMenuApp app(terminal, &terminal, terminal.Size(), terminal.PaletteKind(), settings_file);
  app.Run();
  return app.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  // Lines meant for the terminal wait until the screen has been given back.
  std::ostringstream terminal_lines;
  nork::SetTerminal(&terminal_lines);
  int status = 0;
  const char* failure = nullptr;
  std::string detail;
  try {
    status = Run(argc, argv);
  } catch (const nork::StopRun&) {
    status = 0;
  } catch (const nork::IoError& error) {
    detail = error.what();
    failure = detail.c_str();
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  }
  nork::SetTerminal(nullptr);
  std::cout << terminal_lines.str() << std::flush;
  if (failure) {
    std::fprintf(stderr, "NORK_MNU: %s\n", failure);
    status = 2;
  }
  return status;
}
