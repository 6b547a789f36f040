/*
 * Locates what nork needs around its own executable and builds the engine's command line.
 * NorkDirectory is the base of the lookups: SetMessageDirectory tests for the message file from
 * it, and ProgramBeside joins a program's name to it. EngineArguments stands apart and only
 * rewrites a list of options.
 */
#include "tool/programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "platform/program_path.h"

namespace nork {
namespace {

bool IsFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

const std::string& NorkDirectory() {
  // The lookup runs once, on the first call, and each later call returns a reference to the same
  // string.
  static const std::string directory = [] {
    std::string found = platform::ProgramDirectory();
    return found.empty() ? std::string(".") : found;
  }();
  return directory;
}

void SetMessageDirectory() {
  if (std::getenv("NORK_DIR") != nullptr) return;
  const std::string& here = NorkDirectory();
  std::string directory;
  if (IsFile(here + "/NORK_MSG.DAT")) {
    directory = here;
  } else {
    // nork's directory has its links resolved, so its parent is the one
    // ".." names: the installed prefix.
    const std::string prefix = here.substr(0, here.rfind('/'));
    // For a nork in /usr/local/bin the prefix is /usr/local. When neither place has the file,
    // NORK_DIR stays unset.
    if (!IsFile(prefix + "/share/nork/NORK_MSG.DAT")) return;
    directory = prefix + "/share/nork";
  }
  ::setenv("NORK_DIR", directory.c_str(), 1);
}

std::optional<std::string> ProgramBeside(std::string_view name) {
  std::string path = NorkDirectory() + "/" + std::string(name);
  if (::access(path.c_str(), X_OK) != 0) {
    std::cerr << "nork: " << path << " not found\n";
    return std::nullopt;
  }
  return path;
}

std::vector<std::string> EngineArguments(const std::vector<std::string>& args) {
  const auto given = [&args](std::string_view option) {
    return std::find(args.begin(), args.end(), option) != args.end();
  };
  std::vector<std::string> engine_args;
  // The three options tested here belong to nork, so they switch a default off and are then
  // filtered out below.
  if (!given("--lenient")) engine_args.emplace_back("--strict");
  if (!given("--no-locations")) engine_args.emplace_back("--locations");
  if (!given("--no-map")) engine_args.emplace_back("--map");
  for (const std::string& arg : args) {
    if (arg != "--lenient" && arg != "--no-locations" && arg != "--no-map") {
      engine_args.push_back(arg);
    }
  }
  return engine_args;
}

}  // namespace nork
