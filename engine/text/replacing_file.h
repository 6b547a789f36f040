// A text file written under a temporary name in its target's directory that
// takes the target's place only when it was written and closed without error.
// A target whose bytes would not change is left untouched; a target that
// exists but is not a regular file (a device, a pipe) is written directly. A
// symbolic link stays: the file it points at is written, and created when the
// link dangles, as a shell's redirection does.
//
// The temporary file is named ".TARGET.nork-XXXXXX" and stays locked (flock)
// while its writer lives; the kernel drops the lock when the writer dies, even
// by SIGKILL. A temporary of that name that nobody holds was abandoned by a
// killed run: opening a target removes those beside it, and
// RemoveAbandonedTemporaries removes them from a whole directory. A
// termination signal (SIGTERM, SIGINT, SIGHUP) removes the open temporary at
// once (platform/termination_cleanup.h).
#pragma once

#include <string>
#include <string_view>

#include "settings/text_file.h"

namespace nork {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { Abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // 0, or the system's error code when the file cannot be created.
  int Open(const std::string& target);
  // Closes and puts the file in place; 0, or the first error met, in which
  // case the old target is left as it was.
  int Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return file_.IsOpen(); }
  TextFile& File() { return file_; }

 private:
  int OpenTemporary(const std::string& target);
  int PutInPlace();
  void ForgetTemporary();

  TextFile file_;
  int lock_fd_ = -1;  // holds the temporary's lock
  std::string target_;
  std::string temp_;
  unsigned mode_ = 0;  // permissions the file gets in place
};

// The file a name stands for, as an absolute path: every symbolic link
// followed, a dangling one too, and "." and ".." resolved; the part of the
// path that does not exist yet is kept as named. Two names of one file give
// one path.
std::string ResolvedPath(const std::string& name);

// Writes `content` as the whole of `target` through a ReplacingFile: 0, or the
// system's error code, in which case the target stays as it was.
int ReplaceWholeFile(const std::string& target, std::string_view content);

// Removes the temporaries in `directory` that no live writer holds: those of
// the file named `target_name`, or of every file when it is empty.
void RemoveAbandonedTemporaries(const std::string& directory, std::string_view target_name = {});

}  // namespace nork
