// nork clean: removes what the engine wrote in the current directory, as the
// source map NORK_MAP.JSON records it: the modules of the last run, those an
// earlier run wrote and no main stub produces any more, the make rules and the
// stamp of --deps, and the map itself. A file the map does not name is never
// touched, nor a module that no longer holds the lines the engine wrote.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/generate/source_map_file.h"
#include "settings/arguments.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

// The number of lines of a file (a last line without its newline counts);
// nullopt when it cannot be read.
std::optional<int64_t> CountLines(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  int64_t lines = 0;
  char buffer[65536];
  size_t n = 0;
  char last = '\n';
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (size_t i = 0; i < n; ++i) lines += buffer[i] == '\n' ? 1 : 0;
    last = buffer[n - 1];
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return lines + (last != '\n' ? 1 : 0);
}

class Cleaner {
 public:
  // Removes `file` when it is a regular file and, when `lines` is given, has
  // that many lines; a missing file is passed over.
  void Remove(const std::string& file, std::optional<int64_t> lines = std::nullopt) {
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0) {
      if (errno != ENOENT) Leave(file, std::strerror(errno));
      return;
    }
    if (!S_ISREG(status.st_mode)) {
      Leave(file, "not a regular file");
      return;
    }
    if (lines) {
      const std::optional<int64_t> found = CountLines(file);
      if (!found) {
        Leave(file, std::strerror(errno));
        return;
      }
      if (*found != *lines) {
        Leave(file, "it has " + std::to_string(*found) + " lines, nork wrote " +
                        std::to_string(*lines) + "; changed since");
        return;
      }
    }
    if (std::remove(file.c_str()) != 0) {
      Leave(file, std::strerror(errno));
      return;
    }
    std::cout << "removed " << file << "\n";
  }

  bool AllRemoved() const { return all_removed_; }

 private:
  void Leave(const std::string& file, const std::string& why) {
    std::cerr << "nork clean: left " << file << " (" << why << ")\n";
    all_removed_ = false;
  }

  bool all_removed_ = true;
};

int RunClean(const std::vector<std::string>& args) {
  ArgumentReader in(args);
  in.Reject();
  if (in.Failed()) return ToolUsageError(kCleanCommand, in.Error());
  const std::string map_file(kSourceMapFile);
  struct stat status {};
  if (lstat(map_file.c_str(), &status) != 0 && errno == ENOENT) {
    std::cout << "nork clean: no " << map_file << " here; nothing to remove\n";
    return 0;
  }
  std::string error;
  // The outline: the files the map names are all it needs.
  const std::optional<SourceMap> map = ReadSourceMap(map_file, error, true);
  if (!map) {
    std::cerr << "nork clean: " << map_file << ": " << error << "; nothing removed\n";
    return 2;
  }
  Cleaner cleaner;
  for (const ModuleMap& module : map->modules) cleaner.Remove(module.module, module.lines);
  for (const LeftModule& module : map->left) cleaner.Remove(module.module, module.lines);
  if (!map->stamp.empty()) cleaner.Remove(map->stamp);
  if (!map->rules.empty()) cleaner.Remove(map->rules);
  // The map goes last, and only when everything it names is gone: it is the
  // record that a later nork clean needs.
  if (!cleaner.AllRemoved()) return 1;
  cleaner.Remove(map_file);
  return cleaner.AllRemoved() ? 0 : 1;
}

}  // namespace

const ToolCommand kCleanCommand = {
    "clean",
    "",
    "remove the modules, map, make rules and stamp that nork wrote",
    "Removes, in the current directory, what the engine wrote as the source map\n"
    "NORK_MAP.JSON records it: the modules of the last run of each settings\n"
    "file that ran here, the modules an earlier run wrote that no main stub\n"
    "produces any more, the make rules and the stamp of --deps, and then the\n"
    "map itself. Each file removed is listed.\n"
    "A file the map does not name is never touched; a module that is not a\n"
    "regular file or whose number of lines is not the one the engine wrote is\n"
    "left, with a line that says why, and so is the map.\n"
    "\n"
    "Exit status: 0 when everything named is gone (also when there is no map);\n"
    "1 when a file was left; 2 when the map cannot be read or an argument is\n"
    "given.\n",
    RunClean,
};

}  // namespace nork
