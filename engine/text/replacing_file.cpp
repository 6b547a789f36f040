#include "engine/text/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/termination_cleanup.h"

namespace nork {
namespace {

// A temporary is "." + the target's file name + kTemporaryMark + kUniqueLength
// characters that mkstemp chooses.
constexpr std::string_view kTemporaryMark = ".nork-";
constexpr size_t kUniqueLength = 6;
constexpr int kCreateAttempts = 5;
// Symbolic links followed one after the other before a name is given up.
constexpr int kMaxLinkHops = 40;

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
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {
  }, named{};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && SameFile(held, named)) {
    ::unlink(path.c_str());
  }
  ::close(fd);
}

// Permissions of a newly created file under the process's file mode mask.
unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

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

int ReplacingFile::Open(const std::string& target) {
  Abandon();
  target_ = target;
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
  const bool exists = ::stat(target_.c_str(), &info) == 0;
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
    const int original = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (original >= 0) file_.WriteOnlyIfDifferent(original);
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
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return errno;
    struct stat held {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::lstat(name.c_str(), &named) == 0 && SameFile(held, named)) {
      lock_fd_ = fd;
      temp_ = name;
    } else {
      ::close(fd);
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
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (lock_fd_ < 0) return;
  platform::RemoveOnTermination(platform::CleanupFile::kReplacement, "");
  ::close(lock_fd_);
  lock_fd_ = -1;
}

int ReplacingFile::Commit() {
  if (!file_.IsOpen()) return EBADF;
  int code = file_.Close();
  if (temp_.empty()) return code;
  if (code == 0) code = PutInPlace();
  ForgetTemporary();
  return code;
}

// Renames the written temporary over the target unless the target already
// holds the same bytes.
int ReplacingFile::PutInPlace() {
  if (file_.SameAsOriginal()) return 0;
  if (::chmod(temp_.c_str(), static_cast<mode_t>(mode_)) != 0) return errno;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
  temp_.clear();  // the name is the target's now
  return 0;
}

void ReplacingFile::Abandon() {
  if (file_.IsOpen()) file_.Close();
  ForgetTemporary();
}

int ReplaceWholeFile(const std::string& target, std::string_view content) {
  ReplacingFile file;
  if (const int code = file.Open(target); code != 0) return code;
  file.File().Write(content);  // a failed write shows at the commit
  return file.Commit();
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
