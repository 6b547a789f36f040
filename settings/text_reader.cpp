#include "settings/text_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/file_io.h"
#include "platform/memory.h"

namespace nork {
namespace {

// The line feeds in begin..end.
size_t CountLineFeeds(const char* begin, const char* end) {
  size_t lines = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step and four steps a turn, counted in byte lanes,
  // which are summed before they could wrap.
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - begin >= 16) {
    const auto steps = std::min<ptrdiff_t>((end - begin) / 16, 255);
    __m128i counts = _mm_setzero_si128();
#pragma GCC unroll 4
    for (ptrdiff_t i = 0; i < steps; ++i, begin += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, lf));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    lines += static_cast<size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  return lines + static_cast<size_t>(std::count(begin, end, '\n'));
}

}  // namespace

TextReader::TextReader() = default;

void TextReader::BackBuffer(off_t file_size) {
  platform::BackMemory(buffer_.get(),
                       std::min(kBufferSize, static_cast<size_t>(std::max<off_t>(file_size, 0))));
}

TextReader::~TextReader() {
  if (IsOpen()) Close();
}

int TextReader::OpenRead(const std::string& name) {
  if (IsOpen()) Close();
  Restart(name);
  const int fd = platform::OpenWithoutWaiting(name.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  struct stat info {};
  if (platform::Files().Fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    platform::Files().Close(fd);
    return EISDIR;
  }
  fd_ = fd;
  // Not zero-filled: only the bytes read are ever touched. A file read
  // fills as much of the buffer as it has bytes.
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    if (S_ISREG(info.st_mode)) BackBuffer(info.st_size);
  }
  return 0;
}

int TextReader::OpenBytes(const std::string& name, std::string_view bytes) {
  if (IsOpen()) Close();
  platform::FileIo& files = platform::Files();
  const int fd = files.MemfdCreate("nork-text", MFD_CLOEXEC);
  if (fd < 0) return errno;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = files.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      files.Close(fd);
      return error;
    }
    done += static_cast<size_t>(n);
  }
  if (files.Lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    files.Close(fd);
    return error;
  }
  Restart(name);
  fd_ = fd;
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    BackBuffer(static_cast<off_t>(bytes.size()));
  }
  return 0;
}

void TextReader::Restart(const std::string& name) {
  digest_ = nullptr;
  name_ = name;
  pos_ = end_ = rare_ = 0;
  at_eof_ = false;
}

int TextReader::Close() {
  if (!IsOpen()) return EBADF;
  if (digest_ != nullptr) ReadOnForDigest();
  const int code = platform::Files().Close(fd_) != 0 ? errno : 0;
  fd_ = -1;
  buffer_.reset();
  return code;
}

bool TextReader::Fill() {
  if (at_eof_ || !IsOpen()) return false;
  for (;;) {
    const ssize_t n = platform::Files().Read(fd_, buffer_.get(), kBufferSize);
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<size_t>(n);
      if (digest_ != nullptr) digest_->Add(std::string_view(buffer_.get(), end_));
      next_cr_.at = next_lf_.at = next_mark_.at = next_a_.at = next_b_.at = kUnknown;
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

void TextReader::ReadOnForDigest() {
  struct stat info {};
  if (platform::Files().Fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  try {
    while (Fill()) {
    }
  } catch (const IoError&) {
    // the digest stays short of the file, which then reads as changed
  }
}

int TextReader::PeekAfterFill() {
  if (!Fill()) return kEndOfFile;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool TextReader::AtLineEnd() {
  const int c = Peek();
  return c == kEndOfFile || c == '\r' || c == '\n';
}

void TextReader::SkipLine() {
  for (;;) {
    const int c = Get();
    if (c == kEndOfFile || c == '\n') return;
    if (c == '\r') {
      if (Peek() == '\n') Get();
      return;
    }
  }
}

size_t TextReader::LineStop(char mark) {
  if (next_mark_.byte != mark) next_mark_ = NextByte{mark, kUnknown};
  // Carriage returns and marks are rare: their searches are mostly reused.
  // The line feed is searched for only up to the nearer of the two.
  const size_t rare = std::min(NextInBuffer(next_cr_), NextInBuffer(next_mark_));
  const void* lf = std::memchr(buffer_.get() + pos_, '\n', rare - pos_);
  return lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_.get()) : rare;
}

size_t TextReader::SkipLinesWithout(char a, char b, char mark) {
  if (pos_ >= end_) return 0;
  // Each search below is reused until the reading passes its result. None
  // when the current line ends in a carriage return on its own.
  const size_t lf = NextInBuffer(next_lf_);
  const size_t first_cr = NextInBuffer(next_cr_);
  if (first_cr < lf && first_cr + 1 != lf) return 0;
  // The lines passed over end in a line feed before the first of three
  // bytes; mostly, when there is one in the current line, it is `a`.
  if (next_a_.byte != a) next_a_ = NextByte{a, kUnknown};
  const size_t a_at = NextInBuffer(next_a_);
  if (a_at < lf) return 0;
  if (next_b_.byte != b) next_b_ = NextByte{b, kUnknown};
  if (next_mark_.byte != mark) next_mark_ = NextByte{mark, kUnknown};
  const size_t stop = std::min({a_at, NextInBuffer(next_b_), NextInBuffer(next_mark_)});
  if (lf >= stop) return 0;
  const char* begin = buffer_.get() + pos_;
  const auto after_last_line_feed = [begin](const char* before) {
    const void* last = memrchr(begin, '\n', static_cast<size_t>(before - begin));
    return last != nullptr ? static_cast<const char*>(last) + 1 : begin;
  };
  const char* after = after_last_line_feed(buffer_.get() + stop);
  // A carriage return before a line feed ends its line with it. One on its
  // own ends a line too, which a count of line feeds would miss: the lines
  // passed over end before the first such one.
  for (const char* cr = buffer_.get() + first_cr; cr < after;) {
    if (cr[1] != '\n') {
      after = after_last_line_feed(cr);
      break;
    }
    const void* next = std::memchr(cr + 2, '\r', static_cast<size_t>(after - (cr + 2)));
    cr = next != nullptr ? static_cast<const char*>(next) : after;
  }
  const size_t lines = CountLineFeeds(begin, after);
  pos_ = static_cast<size_t>(after - buffer_.get());
  return lines;
}

size_t TextReader::ReadLinePartUntil(char* out, size_t max, char mark) {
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

size_t TextReader::ReadLineUntil(char* out, size_t max, char mark, bool* cut,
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

void TextReader::ConsumeLineEnd() {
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
std::string_view TextReader::ReadLineViewSlowly(char* scratch, size_t max, char mark, bool* cut,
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

}  // namespace nork
