// The programs nork starts, NORK_2 and NORK_MNU, and the directory of the
// message file they read: both beside nork in a build tree; the programs
// beside it and the message file in ../share/nork when installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nork {

// The directory of the running nork, links resolved (a link to an installed
// nork, say in ~/bin, still finds its programs); "." when the system does
// not say.
const std::string& NorkDirectory();

// Sets NORK_DIR, when it is not set, to the directory that holds the message
// file NORK_MSG.DAT: nork's own, else ../share/nork from it. The commands of
// this process and the programs it starts read it.
void SetMessageDirectory();

// The program `name` beside nork; nullopt, after "nork: PATH not found" on
// standard error, when it is not there or cannot be run.
std::optional<std::string> ProgramBeside(std::string_view name);

// NORK_2's arguments for nork run and nork watch: --strict, --locations and
// --map, each unless --lenient, --no-locations or --no-map is among `args`,
// then `args` in their order without those three.
std::vector<std::string> EngineArguments(const std::vector<std::string>& args);

}  // namespace nork
