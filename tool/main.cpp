// nork-tool: the subcommands of the nork command that are programs rather
// than lines of the script. The script hands it every command it does not
// run itself:
//   nork-tool COMMAND [ARGUMENT...]   runs COMMAND
//   nork-tool --has COMMAND           status 0 when COMMAND is one of the table's
//   nork-tool --list                  the commands with their summaries, for nork --help
//   nork-tool --help COMMAND          the help of COMMAND, for nork help COMMAND
// and `nork-tool COMMAND --help` shows that help too.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "settings/file_access.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

// Adding a subcommand: one entry here.
const ToolCommand* const kCommands[] = {
    &kInitCommand,   &kSetCommand,    &kCheckCommand,  &kXrefCommand,
    &kGraphCommand,  &kLocateCommand, &kFilterCommand, &kCleanCommand,
    &kStitchCommand, &kWatchCommand,  &kLspCommand,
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

int ListCommands() {
  for (const ToolCommand* command : kCommands) {
    std::cout << "  " << CommandLine(*command) << "\n        " << command->summary << "\n";
  }
  return 0;
}

// In the words of the nork command, which hands every command it does not
// run itself to nork-tool unchecked.
int UnknownCommand(std::string_view name) {
  std::cerr << "nork: unknown " << (name.starts_with('-') ? "option" : "command") << " '" << name
            << "'; see nork --help\n";
  return 2;
}

int Dispatch(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "--has") return FindCommand(args[1]) ? 0 : 1;
  if (args.size() == 1 && args[0] == "--list") return ListCommands();
  if (args.size() == 2 && args[0] == "--help") {
    const ToolCommand* command = FindCommand(args[1]);
    return command ? ToolHelp(*command) : UnknownCommand(args[1]);
  }
  if (args.empty()) return UnknownCommand("");
  const ToolCommand* command = FindCommand(args[0]);
  if (command == nullptr) return UnknownCommand(args[0]);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (rest.size() == 1 && (rest[0] == "--help" || rest[0] == "-h")) return ToolHelp(*command);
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

}  // namespace nork

int main(int argc, char** argv) {
  // Lines of the settings library meant for the terminal (the disk-full stop)
  // go with the other messages.
  nork::SetTerminal(&std::cerr);
  try {
    return nork::Dispatch(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const nork::StopRun&) {
    return 2;
  } catch (const nork::IoError& error) {
    std::fprintf(stderr, "nork-tool: %s\n", error.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "nork-tool: out of memory\n");
  }
  return 2;
}
