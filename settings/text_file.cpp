#include "settings/text_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/memory.h"

namespace nork {

namespace {

// The original is read in pieces of this size for comparing and copying.
constexpr size_t kOriginalPiece = 16 * 1024;

// Reads up to `size` bytes, fewer only at the end of the file; -1 on error.
ssize_t ReadFully(int fd, char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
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

}  // namespace

struct TextFile::Original {
  int fd = -1;
  off_t matched = 0;  // bytes written so far, all equal to the original's first ones
  struct stat at_start {};
  std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(kOriginalPiece);
};

TextFile::TextFile() = default;

void TextFile::BackBuffer(off_t file_size) {
  platform::BackMemory(buffer_.get(),
                       std::min(kBufferSize, static_cast<size_t>(std::max<off_t>(file_size, 0))));
}

TextFile::~TextFile() {
  if (IsOpen()) Close();
}

int TextFile::Open(const std::string& name, int flags) {
  if (IsOpen()) Close();
  Restart(name, (flags & O_WRONLY) != 0);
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
  // Not zero-filled: only the bytes read or written are ever touched. A
  // file read fills as much of the buffer as it has bytes.
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    if (!writing_ && S_ISREG(info.st_mode)) BackBuffer(info.st_size);
  }
  return 0;
}

int TextFile::OpenBytes(const std::string& name, std::string_view bytes) {
  if (IsOpen()) Close();
  const int fd = ::memfd_create("nork-text", MFD_CLOEXEC);
  if (fd < 0) return errno;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      return error;
    }
    done += static_cast<size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  Restart(name, false);
  fd_ = fd;
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    BackBuffer(static_cast<off_t>(bytes.size()));
  }
  return 0;
}

void TextFile::Restart(const std::string& name, bool writing) {
  same_as_original_ = false;
  digest_ = nullptr;
  name_ = name;
  pos_ = end_ = rare_ = 0;
  at_eof_ = false;
  write_error_ = 0;
  writing_ = writing;
}

int TextFile::OpenRead(const std::string& name) {
  return Open(name, O_RDONLY);
}

int TextFile::OpenWrite(const std::string& name) {
  return Open(name, O_WRONLY | O_CREAT | O_TRUNC);
}

void TextFile::OpenDescriptorWrite(int fd, const std::string& name) {
  if (IsOpen()) Close();
  Restart(name, true);
  fd_ = fd;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

void TextFile::WriteOnlyIfDifferent(int original) {
  if (!IsOpen() || !writing_ || pos_ != 0 || original_) {
    ::close(original);
    return;
  }
  original_ = std::make_unique<Original>();
  original_->fd = original;
  if (::fstat(original, &original_->at_start) != 0 || !S_ISREG(original_->at_start.st_mode)) {
    original_.reset();
    ::close(original);
    return;
  }
  // The new text is likely about as long as the original.
  BackBuffer(original_->at_start.st_size);
}

bool TextFile::MatchesOriginal() {
  for (size_t done = 0; done < pos_;) {
    const size_t size = std::min(kOriginalPiece, pos_ - done);
    if (ReadFully(original_->fd, original_->piece.get(), size) != static_cast<ssize_t>(size) ||
        std::memcmp(original_->piece.get(), buffer_.get() + done, size) != 0) {
      return false;
    }
    done += size;
  }
  original_->matched += static_cast<off_t>(pos_);
  return true;
}

void TextFile::StopHoldingBack() {
  const std::unique_ptr<Original> original = std::move(original_);
  // The equal part is copied from the original: it must be the file that
  // was compared, unchanged since.
  struct stat now {};
  if (::fstat(original->fd, &now) != 0 || now.st_size != original->at_start.st_size ||
      !SameTime(now.st_mtim, original->at_start.st_mtim) ||
      !SameTime(now.st_ctim, original->at_start.st_ctim)) {
    if (write_error_ == 0) write_error_ = EAGAIN;
  }
  for (off_t copied = 0; copied < original->matched && write_error_ == 0;) {
    const size_t size = std::min(kOriginalPiece, static_cast<size_t>(original->matched - copied));
    const ssize_t n = ::pread(original->fd, original->piece.get(), size, copied);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_error_ = n < 0 ? errno : EIO;
    } else if (WriteOut(original->piece.get(), static_cast<size_t>(n))) {
      copied += n;
    }
  }
  ::close(original->fd);
}

int TextFile::Close() {
  if (!IsOpen()) return EBADF;
  int code = 0;
  if (writing_ && !Flush()) code = write_error_;
  if (!writing_ && digest_ != nullptr) ReadOnForDigest();
  if (original_) {
    // Every byte written matched: the file is the same when the original
    // ends there too.
    char extra = 0;
    if (ReadFully(original_->fd, &extra, 1) == 0) {
      same_as_original_ = true;
      ::close(original_->fd);
      original_.reset();
    } else {
      StopHoldingBack();
      if (code == 0) code = write_error_;
    }
  }
  if (::close(fd_) != 0 && code == 0) code = errno;
  fd_ = -1;
  buffer_.reset();
  return code;
}

bool TextFile::Fill() {
  if (at_eof_ || !IsOpen() || writing_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.get(), kBufferSize);
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<size_t>(n);
      if (digest_ != nullptr) digest_->Add(std::string_view(buffer_.get(), end_));
      next_cr_.at = next_mark_.at = kUnknown;
      rare_ = 0;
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

void TextFile::ReadOnForDigest() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  try {
    while (Fill()) {
    }
  } catch (const IoError&) {
    // the digest stays short of the file, which then reads as changed
  }
}

int TextFile::PeekAfterFill() {
  if (!Fill()) return kEndOfFile;
  return static_cast<unsigned char>(buffer_[pos_]);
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

size_t TextFile::NextInBuffer(NextByte& next) {
  if (next.at == kUnknown || next.at < pos_) {
    const void* found = std::memchr(buffer_.get() + pos_, next.byte, end_ - pos_);
    next.at = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.get()) : end_;
  }
  return next.at;
}

size_t TextFile::LineStop(char mark) {
  if (next_mark_.byte != mark) next_mark_ = NextByte{mark, kUnknown};
  // Carriage returns and marks are rare: their searches are mostly reused.
  // The line feed is searched for only up to the nearer of the two.
  const size_t rare = std::min(NextInBuffer(next_cr_), NextInBuffer(next_mark_));
  const void* lf = std::memchr(buffer_.get() + pos_, '\n', rare - pos_);
  return lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_.get()) : rare;
}

size_t TextFile::ReadLinePartUntil(char* out, size_t max, char mark) {
  size_t n = 0;
  while (n < max) {
    if (pos_ >= end_ && !Fill()) break;
    const size_t k = std::min(LineStop(mark) - pos_, max - n);
    std::memcpy(out + n, buffer_.get() + pos_, k);
    n += k;
    pos_ += k;
    if (pos_ < end_) break;  // stopped at a line end, the mark or `max`
  }
  return n;
}

size_t TextFile::ReadLineUntil(char* out, size_t max, char mark, bool* cut,
                               const ByteSet* droppable) {
  size_t n = 0;
  if (cut != nullptr) *cut = false;
  for (;;) {  // bytes beyond `max` are passed over
    if (pos_ >= end_ && !Fill()) return n;
    const size_t stop = LineStop(mark);
    const size_t k = std::min(stop - pos_, max - n);
    if (cut != nullptr && !*cut) {
      *cut = AnyOutside(std::string_view(buffer_.get() + pos_ + k, stop - pos_ - k), droppable);
    }
    std::memcpy(out + n, buffer_.get() + pos_, k);
    n += k;
    pos_ = stop;
    if (stop < end_) break;
  }
  ConsumeLineEnd();
  return n;
}

void TextFile::ConsumeLineEnd() {
  if (buffer_[pos_] == '\r') {
    ++pos_;
    if (pos_ >= end_ && !Fill()) return;
    if (buffer_[pos_] == '\n') ++pos_;
  } else if (buffer_[pos_] == '\n') {
    ++pos_;
  }
}

// A line that ends in a carriage return or the mark, or that runs past the
// buffer: it is viewed in the buffer when it and its end stand there (no
// refill can then overwrite the bytes viewed), else copied into `scratch`.
// Afterwards the nearer carriage return or mark ahead is looked up again.
std::string_view TextFile::ReadLineViewSlowly(char* scratch, size_t max, char mark, bool* cut,
                                              const ByteSet* droppable) {
  std::string_view line;
  const size_t stop = pos_ < end_ ? LineStop(mark) : end_;
  if (stop < end_ && (buffer_[stop] != '\r' || stop + 1 < end_)) {
    const size_t length = stop - pos_;
    if (cut != nullptr) {
      *cut = length > max &&
             AnyOutside(std::string_view(buffer_.get() + pos_ + max, length - max), droppable);
    }
    line = std::string_view(buffer_.get() + pos_, std::min(length, max));
    pos_ = stop;
    ConsumeLineEnd();
  } else {
    line = std::string_view(scratch, ReadLineUntil(scratch, max, mark, cut, droppable));
  }
  if (pos_ < end_) {
    if (next_mark_.byte != mark) next_mark_ = NextByte{mark, kUnknown};
    rare_ = std::min(NextInBuffer(next_cr_), NextInBuffer(next_mark_));
    rare_mark_ = mark;
  }
  return line;
}

bool TextFile::WriteOut(const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size && write_error_ == 0) {
    const ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      write_error_ = n < 0 ? errno : ENOSPC;
    }
  }
  return write_error_ == 0;
}

bool TextFile::Flush() {
  if (!IsOpen() || !writing_) return write_error_ == 0;
  if (digest_ != nullptr) digest_->Add(std::string_view(buffer_.get(), pos_));
  if (original_ && pos_ > 0 && !MatchesOriginal()) StopHoldingBack();
  if (!original_) WriteOut(buffer_.get(), pos_);
  pos_ = 0;
  return write_error_ == 0;
}

bool TextFile::Write(std::string_view bytes) {
  if (!IsOpen() || !writing_) {
    if (write_error_ == 0) write_error_ = EBADF;
    return false;
  }
  while (!bytes.empty()) {
    if (pos_ == kBufferSize && !Flush()) return false;
    const size_t k = std::min(bytes.size(), kBufferSize - pos_);
    std::memcpy(buffer_.get() + pos_, bytes.data(), k);
    pos_ += k;
    bytes.remove_prefix(k);
  }
  return write_error_ == 0;
}

bool TextFile::WriteLine(size_t indent, std::string_view text) {
  if (IsOpen() && writing_ && kBufferSize - pos_ > indent + text.size()) {
    char* at = buffer_.get() + pos_;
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
