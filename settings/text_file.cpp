#include "settings/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace nork {

TextFile::~TextFile() {
  if (IsOpen()) Close();
}

int TextFile::Open(const std::string& name, int flags) {
  if (IsOpen()) Close();
  name_ = name;
  pos_ = end_ = 0;
  at_eof_ = false;
  write_error_ = 0;
  writing_ = (flags & O_WRONLY) != 0;
  // Opened without waiting: a named pipe that nobody writes then reads as an
  // empty file, and one that nobody reads cannot be created, where a plain
  // open would wait for the other side for ever. Reads and writes wait as
  // usual once the file is open.
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return errno;
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  struct stat info {};
  if (!writing_ && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  buffer_.resize(kBufferSize);
  return 0;
}

int TextFile::OpenRead(const std::string& name) {
  return Open(name, O_RDONLY);
}

int TextFile::OpenWrite(const std::string& name) {
  return Open(name, O_WRONLY | O_CREAT | O_TRUNC);
}

int TextFile::Close() {
  if (!IsOpen()) return EBADF;
  int code = 0;
  if (writing_ && !Flush()) code = write_error_;
  if (::close(fd_) != 0 && code == 0) code = errno;
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return code;
}

bool TextFile::Fill() {
  if (at_eof_ || !IsOpen() || writing_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      at_eof_ = true;
      return false;
    }
    if (errno != EINTR) {
      throw IoError("cannot read " + name_ + ": " + std::strerror(errno));
    }
  }
}

int TextFile::Peek() {
  if (pos_ >= end_ && !Fill()) return kEndOfFile;
  return static_cast<unsigned char>(buffer_[pos_]);
}

int TextFile::Get() {
  const int c = Peek();
  if (c != kEndOfFile) ++pos_;
  return c;
}

bool TextFile::AtLineEnd() {
  const int c = Peek();
  return c == kEndOfFile || c == '\r' || c == '\n';
}

void TextFile::SkipLine() {
  for (;;) {
    const int c = Get();
    if (c == kEndOfFile || c == '\n') return;
    if (c == '\r') {
      if (Peek() == '\n') Get();
      return;
    }
  }
}

namespace {

constexpr uint64_t kEveryByte = ~uint64_t{0} / 255;  // 0x0101...01

// True when one of the 8 bytes of `word` is below `bound` (at most 128).
constexpr bool HasByteBelow(uint64_t word, uint64_t bound) {
  return ((word - kEveryByte * bound) & ~word & (kEveryByte * 128)) != 0;
}

// The length of the run of bytes at `start`, at most `want`, that holds no
// carriage return, line feed or `mark`. Eight bytes are tested at once while
// none of them is as low as the lowest byte that could stop the run.
size_t RunBefore(const char* start, size_t want, char mark) {
  const uint64_t bound = std::max<uint64_t>('\r', static_cast<unsigned char>(mark)) + 1;
  size_t k = 0;
  if (bound <= 128) {
    for (uint64_t word; k + 8 <= want; k += 8) {
      std::memcpy(&word, start + k, 8);
      if (HasByteBelow(word, bound)) break;
    }
  }
  while (k < want && start[k] != '\r' && start[k] != '\n' && start[k] != mark) ++k;
  return k;
}

}  // namespace

size_t TextFile::ReadLinePartUntil(char* out, size_t max, char mark) {
  size_t n = 0;
  while (n < max) {
    if (pos_ >= end_ && !Fill()) break;
    const char* start = buffer_.data() + pos_;
    const size_t want = std::min(max - n, end_ - pos_);
    const size_t k = RunBefore(start, want, mark);
    std::memcpy(out + n, start, k);
    n += k;
    pos_ += k;
    if (k < want) break;  // stopped at a line end or the mark
  }
  return n;
}

size_t TextFile::ReadLineUntil(char* out, size_t max, char mark, bool* cut) {
  const size_t n = ReadLinePartUntil(out, max, mark);
  bool skipped = false;
  if (n == max) {  // a long line: skip what does not fit
    char rest[256];
    size_t k;
    while ((k = ReadLinePartUntil(rest, sizeof rest, mark)) > 0) {
      skipped = true;
      if (k < sizeof rest) break;
    }
  }
  if (cut != nullptr) *cut = skipped;
  if (pos_ >= end_ && !Fill()) return n;
  if (buffer_[pos_] == '\r') {
    ++pos_;
    if (pos_ >= end_ && !Fill()) return n;
    if (buffer_[pos_] == '\n') ++pos_;
  } else if (buffer_[pos_] == '\n') {
    ++pos_;
  }
  return n;
}

bool TextFile::Flush() {
  if (!IsOpen() || !writing_) return write_error_ == 0;
  size_t done = 0;
  while (done < pos_ && write_error_ == 0) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, pos_ - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      write_error_ = n < 0 ? errno : ENOSPC;
    }
  }
  pos_ = 0;
  return write_error_ == 0;
}

bool TextFile::Write(std::string_view bytes) {
  if (!IsOpen() || !writing_) {
    if (write_error_ == 0) write_error_ = EBADF;
    return false;
  }
  while (!bytes.empty()) {
    if (pos_ == buffer_.size() && !Flush()) return false;
    const size_t k = std::min(bytes.size(), buffer_.size() - pos_);
    std::memcpy(buffer_.data() + pos_, bytes.data(), k);
    pos_ += k;
    bytes.remove_prefix(k);
  }
  return write_error_ == 0;
}

bool TextFile::WriteLine(size_t indent, std::string_view text) {
  if (IsOpen() && writing_ && buffer_.size() - pos_ > indent + text.size()) {
    char* at = buffer_.data() + pos_;
    std::memset(at, ' ', indent);
    std::memcpy(at + indent, text.data(), text.size());
    at[indent + text.size()] = '\n';
    pos_ += indent + text.size() + 1;
    return write_error_ == 0;
  }
  bool good = true;
  static const std::string kBlanks(64, ' ');
  for (size_t left = indent; left > 0;) {
    const size_t k = std::min(left, kBlanks.size());
    good = Write(std::string_view(kBlanks).substr(0, k)) && good;
    left -= k;
  }
  good = Write(text) && good;
  return Put('\n') && good;
}

void TextFile::WriteUnchecked(std::string_view bytes) {
  if (!Write(bytes)) {
    throw IoError("cannot write " + name_ + ": " + std::strerror(write_error_));
  }
}

}  // namespace nork
