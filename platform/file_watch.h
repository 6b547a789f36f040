// Changes to a set of files, seen through the directories that hold them:
// editors save by writing a new file and renaming it over the old one, which
// a watch on the old file itself would miss, and a file that is deleted and
// made again is still seen. Events for other names in those directories are
// passed over.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace nork::platform {

class FileWatch {
 public:
  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // False when the system gives no watch; Error() then says why.
  bool Ready() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

  // From now on watches `files` (paths relative to the current directory, as
  // given) instead of the files watched before. A file whose directory is
  // not there is watched through the nearest directory above it that is,
  // where making the missing one is a change of the file; call Watch again
  // after a change to follow it down. Returns a line for each directory that
  // cannot be watched: "DIRECTORY: REASON".
  std::vector<std::string> Watch(const std::vector<std::string>& files);

  // What Wait saw: the watched files that changed (written, made, renamed
  // to or from, deleted, their times or modes set), each once, in the order
  // Watch was given them; and whether `stop` became readable.
  struct Changes {
    std::vector<std::string> files;
    bool stopped = false;
  };
  // Waits until a watched file changes, then until `quiet_ms` pass without
  // another change, so that a burst of saves is one answer. Returns at once
  // when the descriptor `stop` (-1 for none) becomes readable, with the
  // changes seen so far.
  Changes Wait(int quiet_ms, int stop);

 private:
  // A watched directory and the names in it that stand for watched files
  // (with their places in files_).
  struct Directory {
    int watch = -1;
    std::vector<std::pair<std::string, size_t>> names;
  };
  // Reads the events that wait and marks the watched files they name; true
  // when they named any.
  bool TakeEvents(std::vector<bool>& changed);

  int fd_ = -1;
  std::string error_;
  std::vector<std::string> files_;
  std::vector<Directory> directories_;
};

}  // namespace nork::platform
