/*
 * Finds the directory a program was started from and, with it, the program's help file. Both
 * searches try their candidates in a fixed order and take the first that is a regular file, giving
 * an empty string when none is.
 */
#include "ui/help/help_locate.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace nork {

namespace {

// The overload with an error code does not throw, so a path that cannot be examined just counts as
// not found.
bool IsRegularFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

bool IsExecutableFile(const std::string& name) {
  // X_OK also succeeds for a directory that may be searched, hence the test for a regular file.
  return IsRegularFile(name) && access(name.c_str(), X_OK) == 0;
}

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::string ProgramDirectory(const std::string& argv0, const std::string& program_name,
                             const std::string& path_list) {
  if (argv0.find('/') != std::string::npos) return DirectoryPart(argv0);
  std::size_t start = 0;
  // The <= lets a list ending in ':' yield its last, empty entry.
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    // An empty entry means the current directory.
    const std::string dir = end > start ? path_list.substr(start, end - start) : std::string(".");
    if (IsExecutableFile(Join(dir, program_name))) return dir;
    start = end + 1;
  }
  return {};
}

std::string LocateHelpFile(const std::string& file_name, const std::string& program_dir) {
  if (IsRegularFile(file_name)) return file_name;
  if (program_dir.empty()) return {};
  for (const std::string& dir : {program_dir, Join(program_dir, "../share/nork")}) {
    const std::string candidate = Join(dir, file_name);
    if (IsRegularFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace nork
