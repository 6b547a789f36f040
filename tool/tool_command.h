// The subcommands of the nork command. Each subcommand is one entry of the
// dispatcher's table (main.cpp): adding one means writing its run function
// and its texts, and listing it there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nork {

struct ToolCommand {
  std::string_view name;      // as typed after nork
  std::string_view synopsis;  // the arguments, for "Usage: nork NAME SYNOPSIS"
  std::string_view summary;   // one line for the list of nork --help
  std::string_view help;      // the rest of nork help NAME
  // Runs the subcommand with the arguments after its name; returns the exit status.
  int (*run)(const std::vector<std::string>& args);
};

// Whether `arg` asks for help: -h or --help.
inline bool IsHelp(std::string_view arg) {
  return arg == "-h" || arg == "--help";
}
// Writes "Usage: nork NAME SYNOPSIS" and the help on standard output; returns 0.
int ToolHelp(const ToolCommand& command);
// Writes "Usage: nork NAME SYNOPSIS" on standard error after one line
// "nork NAME: message", and returns the usage error status 2.
int ToolUsageError(const ToolCommand& command, std::string_view message);
// Writes "nork: message" and the usage of nork on standard error, and returns
// the usage error status 2.
int NorkUsageError(std::string_view message);

extern const ToolCommand kMenuCommand;
extern const ToolCommand kRunCommand;
extern const ToolCommand kInitCommand;
extern const ToolCommand kSetCommand;
extern const ToolCommand kCheckCommand;
extern const ToolCommand kXrefCommand;
extern const ToolCommand kGraphCommand;
extern const ToolCommand kLocateCommand;
extern const ToolCommand kFilterCommand;
extern const ToolCommand kStitchCommand;
extern const ToolCommand kCleanCommand;
extern const ToolCommand kWatchCommand;
extern const ToolCommand kLspCommand;

}  // namespace nork
