#include "engine/text/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/termination_cleanup.h"
#include "settings/file_access.h"

namespace nork {
namespace {

// A temporary is "." + the target's file name + kTemporaryMark + kUniqueLength
// characters that mkstemp chooses.
constexpr std::string_view kTemporaryMark = ".nork-";
constexpr size_t kUniqueLength = 6;
constexpr int kCreateAttempts = 5;
// Symbolic links followed one after the other before a name is given up.
constexpr int kMaxLinkHops = 40;
// The original is read in pieces of this size for comparing and copying.
constexpr size_t kOriginalPiece = 16 * 1024;

std::string TemporaryPrefix(std::string_view target_name) {
  std::string prefix = ".";
  prefix += target_name;
  prefix += kTemporaryMark;
  return prefix;
}

// True when `name` is a temporary: of `target_name`, or of any file when that
// is empty.
bool IsTemporaryName(std::string_view name, std::string_view target_name) {
  if (!target_name.empty()) {
    const std::string prefix = TemporaryPrefix(target_name);
    return name.size() == prefix.size() + kUniqueLength && name.substr(0, prefix.size()) == prefix;
  }
  if (name.size() < 1 + kTemporaryMark.size() + kUniqueLength + 1 || name[0] != '.') return false;
  return name.substr(name.size() - kUniqueLength - kTemporaryMark.size(), kTemporaryMark.size()) ==
         kTemporaryMark;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary at `path` when no writer holds its lock.
void RemoveIfAbandoned(const std::string& path) {
  const int fd =
      platform::Files().Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {
  }, named{};
  if (platform::Files().Fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
      platform::Files().Flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      platform::Files().Lstat(path.c_str(), &named) == 0 && SameFile(held, named)) {
    platform::Files().Unlink(path.c_str());
  }
  platform::Files().Close(fd);
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on error.
ssize_t ReadFully(int fd, char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = platform::Files().Read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Permissions of a newly created file under the process's file mode mask.
unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

std::string ReplaceResult::Why() const {
  if (state == State::kOriginalChanged) {
    return "another program changed the file while it was compared";
  }
  return std::strerror(error);
}

struct ReplacingFile::Original {
  int fd = -1;
  off_t matched = 0;  // bytes written so far, all equal to the original's first ones
  struct stat at_start {};
  std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(kOriginalPiece);
};

ReplacingFile::ReplacingFile() = default;

ReplacingFile::~ReplacingFile() {
  Abandon();
}

std::string ResolvedPath(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::absolute(name, error);
  if (error) return name;
  for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(path, error); ++hop) {
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : fs::weakly_canonical(path.parent_path(), error) / target;
  }
  const fs::path real = fs::weakly_canonical(path, error);
  return (error ? path.lexically_normal() : real).string();
}

int ReplacingFile::Open(const std::string& target, Durability durability) {
  Abandon();
  target_ = target;
  durability_ = durability;
  original_changed_ = false;
  copy_error_ = 0;
  if (std::error_code error; std::filesystem::is_symlink(target, error)) {
    // The link stays and the file it points at is written, created when the
    // link dangles; a link that leads on past the hops allowed is refused.
    target_ = ResolvedPath(target);
    if (std::filesystem::is_symlink(target_, error)) return ELOOP;
  }
  {
    const std::filesystem::path path(target_);
    RemoveAbandonedTemporaries(path.parent_path().string(), path.filename().string());
  }
  struct stat info {};
  const bool exists = platform::Files().Stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  if (exists && !S_ISREG(info.st_mode)) return file_.OpenWrite(target_);
  mode_ = exists ? (info.st_mode & 07777) : NewFileMode();
  const int code = OpenTemporary(target_);
  // A directory that takes no new file may still hold a writable target.
  if (code != 0 && exists && (code == EACCES || code == EPERM || code == EROFS)) {
    return file_.OpenWrite(target_);
  }
  // The temporary receives bytes only once they differ from the target's.
  if (code == 0 && exists) {
    const int original = platform::Files().Open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (original >= 0) HoldBackAgainst(original);
  }
  return code;
}

// Creates the temporary and takes its lock. Between the two, a run that
// cleans up could take the unlocked file for an abandoned one and remove it;
// the name is then no longer the file locked, and another name is tried.
int ReplacingFile::OpenTemporary(const std::string& target) {
  const std::filesystem::path path(target);
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  const std::string pattern =
      (dir / (TemporaryPrefix(path.filename().string()) + std::string(kUniqueLength, 'X')))
          .string();
  const platform::TerminationSignalsHeld signals_held;
  for (int attempt = 0; attempt < kCreateAttempts && lock_fd_ < 0; ++attempt) {
    std::string name = pattern;
    const int fd = platform::Files().Mkstemp(name.data());
    if (fd < 0) return errno;
    struct stat held {
    }, named{};
    if (platform::Files().Flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        platform::Files().Fstat(fd, &held) == 0 &&
        platform::Files().Lstat(name.c_str(), &named) == 0 && SameFile(held, named)) {
      lock_fd_ = fd;
      temp_ = name;
    } else {
      platform::Files().Close(fd);
    }
  }
  if (lock_fd_ < 0) return EEXIST;
  platform::RemoveOnTermination(platform::CleanupFile::kReplacement, temp_);
  const int code = file_.OpenWrite(temp_);
  if (code != 0) ForgetTemporary();
  return code;
}

// Removes the temporary (if it is still there) and lets go of its lock.
void ReplacingFile::ForgetTemporary() {
  if (!temp_.empty()) platform::Files().Unlink(temp_.c_str());
  temp_.clear();
  if (lock_fd_ < 0) return;
  platform::RemoveOnTermination(platform::CleanupFile::kReplacement, "");
  platform::Files().Close(lock_fd_);
  lock_fd_ = -1;
}

void ReplacingFile::HoldBackAgainst(int original) {
  original_ = std::make_unique<Original>();
  original_->fd = original;
  if (platform::Files().Fstat(original, &original_->at_start) != 0 ||
      !S_ISREG(original_->at_start.st_mode)) {
    DropOriginal();
    return;
  }
  // The new text is likely about as long as the original.
  file_.SetGate(this, static_cast<size_t>(std::max<off_t>(original_->at_start.st_size, 0)));
}

bool ReplacingFile::MatchesOriginal(std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const size_t size = std::min(kOriginalPiece, bytes.size() - done);
    if (ReadFully(original_->fd, original_->piece.get(), size) != static_cast<ssize_t>(size) ||
        std::memcmp(original_->piece.get(), bytes.data() + done, size) != 0) {
      return false;
    }
    done += size;
  }
  original_->matched += static_cast<off_t>(bytes.size());
  return true;
}

TextWriter::Gate::Verdict ReplacingFile::Pass(std::string_view bytes) {
  if (!original_) return Verdict::kWrite;
  if (MatchesOriginal(bytes)) return Verdict::kHeldBack;
  // A failed write of the copy is the writer's own failure.
  return LetOut() || (!original_changed_ && copy_error_ == 0) ? Verdict::kWrite : Verdict::kRefused;
}

bool ReplacingFile::LetOut() {
  const std::unique_ptr<Original> original = std::move(original_);
  file_.SetGate(nullptr, 0);
  // The equal part is copied from the original: it must be the file that
  // was compared, unchanged since.
  struct stat now {};
  platform::FileIo& files = platform::Files();
  if (files.Fstat(original->fd, &now) != 0 || now.st_size != original->at_start.st_size ||
      !SameTime(now.st_mtim, original->at_start.st_mtim) ||
      !SameTime(now.st_ctim, original->at_start.st_ctim)) {
    original_changed_ = true;
  }
  bool good = !original_changed_;
  for (off_t copied = 0; copied < original->matched && good;) {
    const size_t size = std::min(kOriginalPiece, static_cast<size_t>(original->matched - copied));
    const ssize_t n = files.Pread(original->fd, original->piece.get(), size, copied);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      copy_error_ = n < 0 ? errno : EIO;
      good = false;
    } else {
      good = file_.WriteThrough(std::string_view(original->piece.get(), static_cast<size_t>(n)));
      copied += n;
    }
  }
  files.Close(original->fd);
  return good;
}

bool ReplacingFile::HoldsTargetBytes() const {
  if (!original_) return false;
  char extra = 0;
  for (;;) {
    const ssize_t n = platform::Files().Pread(original_->fd, &extra, 1, original_->matched);
    if (n < 0 && errno == EINTR) continue;
    return n == 0;
  }
}

void ReplacingFile::DropOriginal() {
  if (!original_) return;
  platform::Files().Close(original_->fd);
  original_.reset();
  file_.SetGate(nullptr, 0);
}

ReplaceResult ReplacingFile::Commit() {
  if (!file_.IsOpen()) return {ReplaceResult::State::kFailed, EBADF};
  file_.Flush();  // the last bytes pass the comparison too
  bool unchanged = false;
  if (original_) {
    // Every byte written matched: the file is the same when the original
    // ends there too.
    char extra = 0;
    unchanged = ReadFully(original_->fd, &extra, 1) == 0;
    if (unchanged) {
      DropOriginal();
    } else {
      LetOut();
    }
  }
  const int code = file_.Close();
  ReplaceResult result;
  if (original_changed_) {
    result.state = ReplaceResult::State::kOriginalChanged;
  } else if (copy_error_ != 0 || code != 0) {
    result = {ReplaceResult::State::kFailed, copy_error_ != 0 ? copy_error_ : code};
  } else if (unchanged) {
    result.state = ReplaceResult::State::kUnchanged;
  } else if (!temp_.empty()) {
    if (const int error = PutInPlace(); error != 0) result = {ReplaceResult::State::kFailed, error};
  }
  ForgetTemporary();
  return result;
}

// Renames the written temporary over the target.
int ReplacingFile::PutInPlace() {
  // The temporary's own descriptor, open still, syncs what was written.
  if (durability_ == Durability::kSynced && platform::Files().Fsync(lock_fd_) != 0) return errno;
  if (platform::Files().Chmod(temp_.c_str(), static_cast<mode_t>(mode_)) != 0) return errno;
  if (platform::Files().Rename(temp_.c_str(), target_.c_str()) != 0) return errno;
  temp_.clear();  // the name is the target's now
  return 0;
}

void ReplacingFile::Abandon() {
  DropOriginal();
  if (file_.IsOpen()) file_.Close();
  ForgetTemporary();
}

ReplaceResult ReplaceWholeFile(const std::string& target, std::string_view content) {
  ReplacingFile file;
  if (const int code = file.Open(target); code != 0) return {ReplaceResult::State::kFailed, code};
  file.File().Write(content);  // a failed write shows at the commit
  return file.Commit();
}

void StopWriteFailed(const ReplacingFile& file) {
  if (!file.OriginalChanged()) StopDiskFull();
  TerminalLine(kOriginalChangedLine);
  STOP_RUN();
}

void RemoveAbandonedTemporaries(const std::string& directory, std::string_view target_name) {
  const std::filesystem::path dir = directory.empty() ? "." : directory;
  std::error_code error;
  std::filesystem::directory_iterator it(dir, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsTemporaryName(name, target_name)) RemoveIfAbandoned(it->path().string());
  }
}

}  // namespace nork
