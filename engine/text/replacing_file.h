// A text file written under a temporary name in its target's directory that
// takes the target's place only when it was written and closed without error.
// A target whose bytes would not change is left untouched: while the new
// bytes equal the target's, they are held back, and only at the first
// difference is the equal part copied from the target; a target that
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

#include <memory>
#include <string>
#include <string_view>

#include "settings/text_writer.h"

namespace nork {

// How a replacing file ended.
struct ReplaceResult {
  enum class State {
    kReplaced,   // the new bytes took the target's place, or were written to it directly
    kUnchanged,  // the target held the same bytes already and was left alone
    // Another program changed the target while the new bytes were compared
    // with it: the equal part could no longer be copied from it. The target
    // is left as that program made it.
    kOriginalChanged,
    kFailed,  // a system call failed (`error`); the target is as it was
  };
  State state = State::kReplaced;
  int error = 0;  // the system's error code when kFailed

  bool Done() const { return state == State::kReplaced || state == State::kUnchanged; }
  // Why it failed, for a message: the system's text of the error, or that
  // the file changed meanwhile.
  std::string Why() const;
};

class ReplacingFile : private TextWriter::Gate {
 public:
  ReplacingFile();
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // How safely the new bytes take the target's place. kSynced writes them to
  // the disk (fsync) before the rename: for settings files, small and
  // written rarely, which a crash must never lose. Modules are not synced:
  // a run writes many, and a lost one is made again by the next run.
  enum class Durability { kRenamed, kSynced };

  // 0, or the system's error code when the file cannot be created.
  int Open(const std::string& target, Durability durability = Durability::kRenamed);
  // Closes and puts the file in place, unless the target holds the same
  // bytes; a result that is not Done() leaves the old target as it was.
  ReplaceResult Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return file_.IsOpen(); }
  // Whether the bytes that passed the writer so far are the whole target:
  // each equal to the target's as compared, and the target ends after them.
  // The writer's buffer is not looked at: flush it first.
  bool HoldsTargetBytes() const;
  TextWriter& File() { return file_; }
  // Whether a failed write failed because the target changed while the
  // bytes held back were compared with it (not for want of disk space).
  bool OriginalChanged() const { return original_changed_; }

 private:
  struct Original;

  int OpenTemporary(const std::string& target);
  int PutInPlace();
  void ForgetTemporary();
  // Holds back the bytes written while they equal the original's
  // (a descriptor open for reading at the start of the regular file it
  // replaces; the replacing file closes it).
  void HoldBackAgainst(int original);
  Verdict Pass(std::string_view bytes) override;
  // True when `bytes` equal the original's next ones.
  bool MatchesOriginal(std::string_view bytes);
  // Ends holding back: copies the original's equal part into the file;
  // false when the original changed meanwhile or the copy failed.
  bool LetOut();
  // Ends holding back without copying anything.
  void DropOriginal();

  TextWriter file_;
  std::unique_ptr<Original> original_;  // while bytes are held back
  bool original_changed_ = false;
  int copy_error_ = 0;  // the system's error code of a failed read of the equal part
  int lock_fd_ = -1;    // holds the temporary's lock
  std::string target_;
  std::string temp_;
  unsigned mode_ = 0;  // permissions the file gets in place
  Durability durability_ = Durability::kRenamed;
};

// The file a name stands for, as an absolute path: every symbolic link
// followed, a dangling one too, and "." and ".." resolved; the part of the
// path that does not exist yet is kept as named. Two names of one file give
// one path.
std::string ResolvedPath(const std::string& name);

// Writes `content` as the whole of `target` through a ReplacingFile; a result
// that is not Done() leaves the target as it was.
ReplaceResult ReplaceWholeFile(const std::string& target, std::string_view content);

inline constexpr std::string_view kOriginalChangedLine =
    "Error: another program changed the old module while NoRK compared it. NoRK will stop.";
// The stop for a failed write to `file`: kOriginalChangedLine and STOP_RUN
// when the target changed while it was compared, else the disk-full stop.
[[noreturn]] void StopWriteFailed(const ReplacingFile& file);

// Removes the temporaries in `directory` that no live writer holds: those of
// the file named `target_name`, or of every file when it is empty.
void RemoveAbandonedTemporaries(const std::string& directory, std::string_view target_name = {});

}  // namespace nork
