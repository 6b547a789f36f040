// nork run and nork menu: the engine NORK_2 in place of this process, and
// the menu NORK_MNU as a child with the terminal, followed by the engine
// when the menu asks for an extraction.
#include <cerrno>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "tool/programs.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

// NORK_2 with nork run's options replaces this process, so that the run's
// status and signals are the engine's. Returns only when it cannot: 2 when
// the engine is missing, else 126 (127 when it vanished meanwhile).
int ReplaceWithEngine(const std::vector<std::string>& args) {
  // ProgramBeside has already written its message when it returns nothing, so only the status is
  // left to give.
  const std::optional<std::string> engine = ProgramBeside("NORK_2");
  if (!engine) return 2;
  // Replacing the process discards its memory, and with it any output still buffered in std::cout.
  std::cout.flush();
  std::string error;
  platform::ReplaceProcess(*engine, EngineArguments(args), error);
  // errno is read before the message is written, because stream output may change it.
  const int status = errno == ENOENT ? 127 : 126;
  std::cerr << "nork: " << *engine << ": " << error << "\n";
  return status;
}

int RunRun(const std::vector<std::string>& args) {
  // A help argument counts in any position, so it is answered here and never reaches the engine,
  // even after engine options.
  for (const std::string& arg : args) {
    if (IsHelp(arg)) return ToolHelp(kRunCommand);
  }
  return ReplaceWithEngine(args);
}

// Here only the first argument can ask for help, and at most one argument, the settings file, goes
// on to the menu. The limit is checked before the menu is looked up, so a wrong command line is
// reported even when NORK_MNU is missing.
int RunMenu(const std::vector<std::string>& args) {
  if (!args.empty() && IsHelp(args.front())) return ToolHelp(kMenuCommand);
  if (args.size() > 1) return NorkUsageError("too many arguments");
  const std::optional<std::string> menu = ProgramBeside("NORK_MNU");
  if (!menu) return 2;
  // The child writes to the same terminal, so text still buffered here would otherwise appear
  // after the menu's output.
  std::cout.flush();
  std::string error;
  const int wait_status = platform::RunInForeground(*menu, args, error);
  // A negative value is no wait status: the menu could not be run and `error` says why. It must be
  // sorted out before ExitStatus decodes the value.
  if (wait_status < 0) {
    std::cerr << "nork: " << *menu << ": " << error << "\n";
    return 2;
  }
  // Start Extraction ends the menu with 1.
  const int status = platform::ExitStatus(wait_status);
  // With an empty list EngineArguments yields --strict, --locations and --map, so the engine
  // starts with the defaults of a plain nork run. The menu's own argument is not handed on. Any
  // other status of the menu becomes nork's.
  return status == 1 ? ReplaceWithEngine({}) : status;
}

}  // namespace

// The handler and this record refer to each other: RunMenu passes the record to ToolHelp, and the
// record holds RunMenu as its last member.
extern const ToolCommand kMenuCommand{
    "menu",
    "[SETTINGS]",
    "edit the settings in the full-screen menu and start an extraction\n"
    "        (the default command)",
    "Runs the full-screen menu program NORK_MNU, starting from the settings file\n"
    "SETTINGS (.INI is added to a name without a dot; a SETTINGS file that is not\n"
    "there is reported and the defaults are shown) or from NORK.INI. Start\n"
    "Extraction (F9) writes NORK.INI in the current directory, ends the menu and\n"
    "runs the engine there (as nork run does); Alt-X leaves without a run.\n"
    "\"nork\" alone is \"nork menu\". Neither F9 nor a save replaces a settings file\n"
    "that holds other settings than those loaded without asking first.\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "\n"
    "Exit status: the engine's after a run, 0 when the menu is left without one,\n"
    "2 when there is no usable terminal.\n",
    RunMenu,
};

extern const ToolCommand kRunCommand{
    "run",
    "[--lenient] [--no-locations] [--no-map] [ENGINE OPTION...]",
    "run the engine NORK_2 on NORK.INI in the current directory",
    "Runs the engine NORK_2 on NORK.INI in the current directory. It writes the\n"
    "module files and its report: on the terminal, and in the report file when\n"
    "the settings ask for one. The engine runs with --strict unless --lenient is\n"
    "given, with --locations (each diagnostic, open slot and step of a cycle on\n"
    "standard error as FILE:LINE: error: TEXT, for editors) unless\n"
    "--no-locations is given, and with --map (the source map NORK_MAP.JSON that\n"
    "nork locate and nork filter read) unless --no-map is given; its other\n"
    "options (--settings FILE, --quiet, --deps FILE, --stamp FILE, --force,\n"
    "--line-directives[=absolute] for #line directives in every C-family module,\n"
    "--keep-tabs to keep the leading tabs of every module's lines) are passed on.\n"
    "See NORK_2(1) or NORK_2 --help.\n"
    "\n"
    "With the map, a module edited since the last run (it no longer holds what\n"
    "that run wrote) is left as it is, with a line that says so, and the run\n"
    "ends with 2; --force overwrites it.\n"
    "\n"
    "Exit status: the engine's: 0 the run completed; 1 it completed and reported\n"
    "something that needs the author (a diagnostic of class error, an open slot,\n"
    "a cut cycle, a rejected settings file, a cut line, an ignored entry, a\n"
    "document without command lines, no module written, a module no longer\n"
    "produced); 2 it stopped or could not read its input, left an edited module\n"
    "as it was, or the command line was wrong.\n",
    RunRun,
};

}  // namespace nork
