#include "engine/text/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace nork {
namespace {

// Permissions of a newly created file under the process's file mode mask.
unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// True when both files hold the same bytes.
bool SameContents(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  if (!S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  constexpr size_t kChunk = 16 * 1024;
  const auto ba = std::make_unique_for_overwrite<char[]>(kChunk);
  const auto bb = std::make_unique_for_overwrite<char[]>(kChunk);
  while (same) {
    const ssize_t na = ::read(fa, ba.get(), kChunk);
    if (na <= 0) {
      same = na == 0 && ::read(fb, bb.get(), 1) == 0;
      break;
    }
    size_t got = 0;
    while (got < static_cast<size_t>(na)) {
      const ssize_t nb = ::read(fb, bb.get() + got, static_cast<size_t>(na) - got);
      if (nb <= 0) break;
      got += static_cast<size_t>(nb);
    }
    same = got == static_cast<size_t>(na) && std::memcmp(ba.get(), bb.get(), got) == 0;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// The file a target name stands for: a symbolic link is followed, so that
// the link stays and the file it points at is replaced.
std::string Resolved(const std::string& target) {
  std::error_code error;
  if (!std::filesystem::is_symlink(target, error)) return target;
  const std::filesystem::path real = std::filesystem::weakly_canonical(target, error);
  return error ? target : real.string();
}

}  // namespace

int ReplacingFile::Open(const std::string& target) {
  Abandon();
  target_ = Resolved(target);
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
  return code;
}

int ReplacingFile::OpenTemporary(const std::string& target) {
  const std::filesystem::path path(target);
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string pattern = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return errno;
  ::close(fd);
  temp_ = pattern;
  const int code = file_.OpenWrite(temp_);
  if (code != 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  return code;
}

int ReplacingFile::Commit() {
  if (!file_.IsOpen()) return EBADF;
  int code = file_.Close();
  if (temp_.empty()) return code;
  if (code == 0) code = PutInPlace();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  return code;
}

// Renames the written temporary over the target unless the target already
// holds the same bytes.
int ReplacingFile::PutInPlace() {
  if (SameContents(temp_, target_)) return 0;
  if (::chmod(temp_.c_str(), static_cast<mode_t>(mode_)) != 0) return errno;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
  temp_.clear();
  return 0;
}

void ReplacingFile::Abandon() {
  if (file_.IsOpen()) file_.Close();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace nork
