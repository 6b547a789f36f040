// NORK_MNU, the menu program: edits the settings and ends with status 1 when
// the user starts an extraction (a script then runs NORK_2), else with 0.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "menu/menu_app.h"
#include "platform/file_system.h"
#include "settings/file_access.h"
#include "ui/help/help_locate.h"
#include "ui/terminal.h"

namespace {

// The terminal type named by TERM. Without a terminal to draw on and read
// keys from, the program ends at once with one line and status 2 (never 1,
// which would start an extraction); an unknown type does the same through
// TTerminal, rather than ending the program with the terminal library's own
// status 1.
const char* TerminalType() {
  if (!nork::platform::StandardStreamsAreTerminals()) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') throw std::runtime_error("TERM is not set");
  return type;
}

int Run(int argc, char** argv) {
  // The terminal's character set comes from the environment: in a UTF-8
  // locale frames and scroll bars are drawn with box and block characters.
  std::setlocale(LC_CTYPE, "");
  const std::string settings_file = nork::SettingsFileName(argc, argv);
  const char* type = TerminalType();
  nork::InstallTerminalRestore();
  nork::TTerminal terminal(type, stdout, stdin);
  const char* path = std::getenv("PATH");
  const std::string program_dir =
      nork::ProgramDirectory(argc > 0 && argv[0] ? argv[0] : "", "NORK_MNU", path ? path : "");
  const bool named = argc > 1 && argv[1] && *argv[1];
  nork::TMenuApp app(terminal, &terminal, terminal.Size(), terminal.PaletteKind(), settings_file,
                     program_dir, named);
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
  } catch (const std::runtime_error& error) {  // no terminal, or none it can drive
    detail = error.what();
    failure = detail.c_str();
  }
  nork::SetTerminal(nullptr);
  std::cout << terminal_lines.str() << std::flush;
  if (failure) {
    std::fprintf(stderr, "NORK_MNU: %s\n", failure);
    status = 2;
  }
  return status;
}
