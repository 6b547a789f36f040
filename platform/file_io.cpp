/*
 * Passes file operations straight to the system calls through virtual methods, so that a test can
 * replace them. Files() picks the object in use: the one in g_files if set, otherwise a single
 * system object made on first use. ScopedFileIo swaps g_files and puts the former value back, and
 * OpenWithoutWaiting is built on Files() so that its steps can be replaced too.
 */
#include "platform/file_io.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace nork::platform {
namespace {

// The system's FileIo is never destroyed: readers and writers of static
// duration close their files while the program exits, after the objects of
// this file would be gone.
FileIo& SystemFiles() {
  static FileIo* const system = new FileIo;
  return *system;
}

FileIo* g_files = nullptr;  // a test's, while a ScopedFileIo stands

}  // namespace

int FileIo::Open(const char* path, int flags, mode_t mode) {
  // The mode counts only when the flags can create a file.
  return ::open(path, flags, mode);
}

ssize_t FileIo::Read(int fd, void* out, size_t size) {
  return ::read(fd, out, size);
}

ssize_t FileIo::Pread(int fd, void* out, size_t size, off_t offset) {
  return ::pread(fd, out, size, offset);
}

ssize_t FileIo::Write(int fd, const void* bytes, size_t size) {
  return ::write(fd, bytes, size);
}

ssize_t FileIo::Pwrite(int fd, const void* bytes, size_t size, off_t offset) {
  return ::pwrite(fd, bytes, size, offset);
}

int FileIo::Close(int fd) {
  return ::close(fd);
}

int FileIo::Fstat(int fd, struct stat* info) {
  return ::fstat(fd, info);
}

int FileIo::Stat(const char* path, struct stat* info) {
  return ::stat(path, info);
}

int FileIo::Lstat(const char* path, struct stat* info) {
  return ::lstat(path, info);
}

off_t FileIo::Lseek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}

int FileIo::Fcntl(int fd, int command, int argument) {
  // The argument is passed on for F_GETFL as well, which ignores it.
  return ::fcntl(fd, command, argument);
}

int FileIo::Flock(int fd, int operation) {
  return ::flock(fd, operation);
}

int FileIo::Fsync(int fd) {
  return ::fsync(fd);
}

int FileIo::Rename(const char* from, const char* to) {
  return ::rename(from, to);
}

int FileIo::Unlink(const char* path) {
  return ::unlink(path);
}

int FileIo::Chmod(const char* path, mode_t mode) {
  return ::chmod(path, mode);
}

int FileIo::Access(const char* path, int mode) {
  return ::access(path, mode);
}

int FileIo::Utimensat(int dir_fd, const char* path, const struct timespec times[2], int flags) {
  return ::utimensat(dir_fd, path, times, flags);
}

int FileIo::Mkstemp(char* pattern) {
  return ::mkstemp(pattern);
}

int FileIo::MemfdCreate(const char* name, unsigned flags) {
  return ::memfd_create(name, flags);
}

FileIo& Files() {
  // Chosen anew at each call, so a reference kept from before a ScopedFileIo does not follow the
  // change.
  return g_files != nullptr ? *g_files : SystemFiles();
}

int OpenWithoutWaiting(const char* path, int flags) {
  FileIo& files = Files();
  // O_NONBLOCK is there for the open itself, which on a named pipe could otherwise wait for the
  // other side.
  const int fd = files.Open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  const int status = files.Fcntl(fd, F_GETFL);
  // Only the O_NONBLOCK bit is cleared; other status flags, such as O_APPEND, stay as they were
  // opened.
  if (status == -1 || files.Fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    // Closing may overwrite errno, and the caller needs the error of the failed fcntl.
    const int error = errno;
    files.Close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

ScopedFileIo::ScopedFileIo(FileIo& io) : previous_(g_files) {
  g_files = &io;
}

ScopedFileIo::~ScopedFileIo() {
  // Nested scopes must end in the reverse order of their start, or g_files is left pointing at the
  // wrong object.
  g_files = previous_;
}

}  // namespace nork::platform
