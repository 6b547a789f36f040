// A FileIo that fails one chosen call: the nth call of a kind on a file
// whose name holds a given part, with a given error. Every other call goes to
// the system. Installed for its own lifetime.
#pragma once

#include <cerrno>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace nork::testing {

class FailingFileIo : public platform::FileIo {
 public:
  enum class Call { kOpen, kRead, kWrite, kClose, kFsync, kRename };

  // `name_part` picks the files: those whose name (as opened, or the
  // target of a rename) contains it.
  FailingFileIo(Call call, std::string name_part, int error, int nth = 1)
      : call_(call), name_part_(std::move(name_part)), error_(error), nth_(nth), scope_(*this) {}

  // How many calls of the kind came for the files picked; the nth failed.
  int Seen() const { return seen_; }

  int Open(const char* path, int flags, mode_t mode) override {
    if (Picked(path) && Fails(Call::kOpen)) return -1;
    return Watch(path, FileIo::Open(path, flags, mode));
  }
  int Mkstemp(char* pattern) override { return Watch(pattern, FileIo::Mkstemp(pattern)); }
  ssize_t Read(int fd, void* out, size_t size) override {
    if (fds_.contains(fd) && Fails(Call::kRead)) return -1;
    return FileIo::Read(fd, out, size);
  }
  ssize_t Write(int fd, const void* bytes, size_t size) override {
    if (fds_.contains(fd) && Fails(Call::kWrite)) return -1;
    return FileIo::Write(fd, bytes, size);
  }
  int Fsync(int fd) override {
    if (fds_.contains(fd) && Fails(Call::kFsync)) return -1;
    return FileIo::Fsync(fd);
  }
  int Close(int fd) override {
    const bool picked = fds_.erase(fd) > 0;
    const int result = FileIo::Close(fd);  // the descriptor is gone either way
    if (picked && Fails(Call::kClose)) return -1;
    return result;
  }
  int Rename(const char* from, const char* to) override {
    if (Picked(to) && Fails(Call::kRename)) return -1;
    return FileIo::Rename(from, to);
  }

 private:
  bool Picked(std::string_view path) const { return path.find(name_part_) != path.npos; }
  int Watch(std::string_view path, int fd) {
    if (fd >= 0 && Picked(path)) fds_.insert(fd);
    return fd;
  }
  // Counts a call of `call`; true (with errno set) when it is the one to fail.
  bool Fails(Call call) {
    if (call != call_ || ++seen_ != nth_) return false;
    errno = error_;
    return true;
  }

  Call call_;
  std::string name_part_;
  int error_;
  int nth_;
  int seen_ = 0;
  std::set<int> fds_;  // open descriptors of picked files
  platform::ScopedFileIo scope_;
};

}  // namespace nork::testing
