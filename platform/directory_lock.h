// An exclusive lock on a directory, held while the object lives. A second
// holder in the same directory waits. The lock lives in the kernel, not in a
// file, so a killed holder leaves nothing behind that could block the next.
#pragma once

namespace nork::platform {

class DirectoryLock {
 public:
  // Waits for the lock on `directory`; a directory that cannot be opened is
  // not locked (held() is false) and nothing waits.
  explicit DirectoryLock(const char* directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Gives the lock up before the object ends.
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace nork::platform
