// File access: every open, read, write and rename that the engine and the
// settings make goes through one FileIo. Each call returns what the system
// call of its name returns and leaves its error in errno. The default calls
// the system; a test installs its own (ScopedFileIo) to make a chosen call
// fail, which no real disk does on demand. A call costs one indirect call:
// reading and writing go through buffers of 64 KB, so that is nothing.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace nork::platform {

class FileIo {
 public:
  virtual ~FileIo() = default;

  virtual int Open(const char* path, int flags, mode_t mode = 0);
  virtual ssize_t Read(int fd, void* out, size_t size);
  virtual ssize_t Pread(int fd, void* out, size_t size, off_t offset);
  virtual ssize_t Write(int fd, const void* bytes, size_t size);
  virtual ssize_t Pwrite(int fd, const void* bytes, size_t size, off_t offset);
  virtual int Close(int fd);
  virtual int Fstat(int fd, struct stat* info);
  virtual int Stat(const char* path, struct stat* info);
  virtual int Lstat(const char* path, struct stat* info);
  virtual off_t Lseek(int fd, off_t offset, int whence);
  // Only the commands that take an int or nothing (F_GETFL, F_SETFL).
  virtual int Fcntl(int fd, int command, int argument = 0);
  virtual int Flock(int fd, int operation);
  virtual int Fsync(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int Chmod(const char* path, mode_t mode);
  virtual int Access(const char* path, int mode);
  virtual int Utimensat(int dir_fd, const char* path, const struct timespec times[2], int flags);
  // Creates and opens a new file named after `pattern` (which ends in
  // "XXXXXX", replaced by the chosen characters).
  virtual int Mkstemp(char* pattern);
  // An anonymous file in memory.
  virtual int MemfdCreate(const char* name, unsigned flags);
};

// The FileIo in use: the system's, unless a ScopedFileIo stands in.
FileIo& Files();

// Opens `path` (O_CLOEXEC added; created with mode 0666 under the umask when
// `flags` ask for it) without waiting: a named pipe that nobody writes then
// reads as an empty file, and one that nobody reads cannot be opened for
// writing, where a plain open would wait for the other side for ever. Reads
// and writes wait as usual once the file is open. The descriptor, or -1 with
// errno set.
int OpenWithoutWaiting(const char* path, int flags);

// Puts `io` in place of the FileIo in use for its own lifetime. For tests;
// not thread-safe, and scopes nest.
class ScopedFileIo {
 public:
  explicit ScopedFileIo(FileIo& io);
  ~ScopedFileIo();
  ScopedFileIo(const ScopedFileIo&) = delete;
  ScopedFileIo& operator=(const ScopedFileIo&) = delete;

 private:
  FileIo* previous_;
};

}  // namespace nork::platform
