/*
 * Holds an exclusive flock through an open directory descriptor; closing it gives the lock up, and
 * fd_ is -1 while none is held.
 */
#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace nork::platform {

DirectoryLock::DirectoryLock(const char* directory) {
  fd_ = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int result;
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

DirectoryLock::~DirectoryLock() {
  Release();
}

void DirectoryLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second call, such as the destructor's, do nothing.
  fd_ = -1;
}

}  // namespace nork::platform
