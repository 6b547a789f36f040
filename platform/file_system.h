// The file system as the menu needs it: the current directory, the names in
// a directory with their kind and modification time, and whether the program
// runs on a terminal.
#pragma once

#include <string>
#include <vector>

namespace nork::platform {

// One name in a directory, with its modification time in local time.
struct DirectoryItem {
  std::string name;
  bool is_directory = false;
  int year = 0;  // e.g. 1992
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

// The current directory, ending with '/'; "/" when it cannot be found.
std::string CurrentDirectory();
// Every name in dir ("" is the current directory), "." and ".." included, in
// no particular order. Names that cannot be examined are left out; a
// directory that cannot be read gives an empty list.
std::vector<DirectoryItem> ReadDirectory(const std::string& dir);
// Whether standard input and standard output are both terminals.
bool StandardStreamsAreTerminals();

}  // namespace nork::platform
