// A text file written under a temporary name in its target's directory that
// takes the target's place only when it was written and closed without error.
// A target whose bytes would not change is left untouched; a target that
// exists but is not a regular file (a device, a pipe) is written directly.
#pragma once

#include <string>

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

  TextFile file_;
  std::string target_;
  std::string temp_;
  unsigned mode_ = 0;  // permissions the file gets in place
};

}  // namespace nork
