/*
 * Answers the menu's questions about directories and the terminal with POSIX calls. Paths are
 * joined by plain concatenation, so ReadDirectory expects a non-empty dir to end with '/', which
 * CurrentDirectory sees to for its own result.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>

namespace nork::platform {
namespace {

// The item for dir + name, or none when the name cannot be examined. A
// link that leads nowhere is listed as itself.
std::optional<DirectoryItem> Examine(const std::string& dir, const std::string& name) {
  const std::string full = dir + name;
  struct stat st {};
  // stat follows links, so a link to a directory counts as a directory; lstat steps in when the
  // target is missing.
  if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return std::nullopt;
  std::tm local{};
  const time_t when = st.st_mtime;
  if (!localtime_r(&when, &local)) return std::nullopt;
  DirectoryItem item;
  item.name = name;
  item.is_directory = S_ISDIR(st.st_mode);
  // tm counts years from 1900 and months from 0.
  item.year = local.tm_year + 1900;
  item.month = local.tm_mon + 1;
  item.day = local.tm_mday;
  item.hour = local.tm_hour;
  item.minute = local.tm_min;
  return item;
}

}  // namespace

std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  if (!getcwd(buf.data(), buf.size())) return "/";
  // Cuts the buffer at the end of the path that getcwd wrote.
  buf.resize(buf.find('\0'));
  // The root is already "/" and gets no second slash.
  if (buf.empty() || buf.back() != '/') buf += '/';
  return buf;
}

std::vector<DirectoryItem> ReadDirectory(const std::string& dir) {
  std::vector<DirectoryItem> items;
  // An empty dir is opened as ".", while Examine then uses the bare names, which also resolve
  // against the current directory.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return items;
  while (const dirent* found = readdir(d)) {
    if (auto item = Examine(dir, found->d_name)) items.push_back(std::move(*item));
  }
  closedir(d);
  return items;
}

bool StandardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

}  // namespace nork::platform
