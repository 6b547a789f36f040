// nork: the user's command. Every subcommand is an entry of one table:
//   nork [COMMAND [ARGUMENT...]]   runs COMMAND ("nork" alone is "nork menu")
//   nork COMMAND --help            the help of COMMAND, as nork help COMMAND
//   nork --help | --version
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "settings/file_access.h"
#include "tool/programs.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

int RunHelp(const std::vector<std::string>& args);

const ToolCommand kHelpCommand{
    "help",
    "[COMMAND]",
    "show this help, or the help of COMMAND",
    "Shows the list of commands, or the help of COMMAND.\n",
    RunHelp,
};

// Adding a subcommand: one entry here.
const ToolCommand* const kCommands[] = {
    &kMenuCommand,  &kRunCommand,    &kHelpCommand,  &kInitCommand,   &kSetCommand,
    &kCheckCommand, &kXrefCommand,   &kGraphCommand, &kLocateCommand, &kFilterCommand,
    &kCleanCommand, &kStitchCommand, &kWatchCommand, &kLspCommand,
};

const ToolCommand* FindCommand(std::string_view name) {
  for (const ToolCommand* command : kCommands) {
    if (command->name == name) return command;
  }
  return nullptr;
}

// "nork NAME SYNOPSIS", without a blank at the end for a command without arguments.
std::string CommandLine(const ToolCommand& command) {
  std::string line = "nork " + std::string(command.name);
  if (!command.synopsis.empty()) line += " " + std::string(command.synopsis);
  return line;
}

void PrintUsage(const ToolCommand& command, std::ostream& out) {
  out << "Usage: " << CommandLine(command) << "\n";
}

// nork --help.
void PrintNorkUsage(std::ostream& out) {
  out << "Usage: nork [COMMAND [ARGUMENT...]]\n"
         "       nork --help | --version\n"
         "\n"
         "Extracts program modules from documents that mark their code with command\n"
         "lines, as set in the settings file NORK.INI of the current directory.\n"
         "\n"
         "Commands:\n";
  for (const ToolCommand* command : kCommands) {
    out << "  " << CommandLine(*command) << "\n        " << command->summary << "\n";
  }
  out << "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "The engine's diagnostics take their texts from $NORK_DIR/NORK_MSG.DAT; when\n"
         "NORK_DIR is not set, nork points it at the installed message file.\n"
         "\n"
         "Exit status: the engine's after a run (0 completed, 1 findings, 2 stopped or\n"
         "an input that cannot be read), 0 when the menu is left without a run, 2 for\n"
         "a usage error or a program that is missing; a command's own otherwise (see\n"
         "nork help COMMAND).\n"
         "See nork(1), NORK_2(1) and NORK_MNU(1), and the README.\n";
}

int UnknownCommand(std::string_view name) {
  std::cerr << "nork: unknown " << (name.starts_with('-') ? "option" : "command") << " '" << name
            << "'; see nork --help\n";
  return 2;
}

int RunHelp(const std::vector<std::string>& args) {
  if (args.size() > 1) return NorkUsageError("too many arguments");
  if (args.empty()) {
    PrintNorkUsage(std::cout);
    return 0;
  }
  const ToolCommand* command = FindCommand(args[0]);
  return command ? ToolHelp(*command) : UnknownCommand(args[0]);
}

int Dispatch(const std::vector<std::string>& args) {
  const std::string name = args.empty() ? "menu" : args[0];
  if (IsHelp(name)) {
    PrintNorkUsage(std::cout);
    return 0;
  }
  if (name == "-V" || name == "--version") {
    std::cout << "nork " NORK_VERSION "\n";
    return 0;
  }
  const ToolCommand* command = FindCommand(name);
  if (command == nullptr) return UnknownCommand(name);
  const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
  // nork help reads a command's name in its argument, an option's too.
  if (command != &kHelpCommand && rest.size() == 1 && IsHelp(rest[0])) return ToolHelp(*command);
  return command->run(rest);
}

}  // namespace

int ToolHelp(const ToolCommand& command) {
  PrintUsage(command, std::cout);
  std::cout << "\n" << command.help;
  return 0;
}

int ToolUsageError(const ToolCommand& command, std::string_view message) {
  std::cerr << "nork " << command.name << ": " << message << "\n";
  PrintUsage(command, std::cerr);
  return 2;
}

int NorkUsageError(std::string_view message) {
  std::cerr << "nork: " << message << "\n";
  PrintNorkUsage(std::cerr);
  return 2;
}

}  // namespace nork

int main(int argc, char** argv) {
  // Lines of the settings library meant for the terminal (the disk-full stop)
  // go with the other messages.
  nork::SetTerminal(&std::cerr);
  nork::SetMessageDirectory();
  try {
    return nork::Dispatch(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const nork::StopRun&) {
    return 2;
  } catch (const nork::IoError& error) {
    std::fprintf(stderr, "nork: %s\n", error.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "nork: out of memory\n");
  }
  return 2;
}
