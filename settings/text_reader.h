// A text file read through a buffer: reading costs no system call per
// character. Opening and closing report the system's error code (errno), 0
// for success; a failed read raises IoError.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "settings/content_digest.h"
#include "settings/io_error.h"

namespace nork {

// A set of bytes, indexed by the byte's value.
using ByteSet = std::array<bool, 256>;

class TextReader {
 public:
  static constexpr int kEndOfFile = -1;

  TextReader();
  ~TextReader();  // closes a file still open
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens an existing file for reading. A directory does not open (EISDIR).
  int OpenRead(const std::string& name);
  // Opens `bytes` for reading as if they were a regular file named `name`
  // (an editor's unsaved text): they are copied into an anonymous file in
  // memory, so that reading them is reading a file.
  int OpenBytes(const std::string& name, std::string_view bytes);
  // Adds every byte read from now on (for a regular file: up to its end,
  // which Close reads on to) to `digest`, which must outlive the open file;
  // nullptr stops it. Open forgets it.
  void KeepDigest(ContentDigest* digest) { digest_ = digest; }
  // Closes; the system's error code of the close, or 0.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

  // A read error raises IoError.
  // The next byte (0..255) or kEndOfFile, not consumed.
  int Peek() { return pos_ < end_ ? static_cast<unsigned char>(buffer_[pos_]) : PeekAfterFill(); }
  // The next byte (0..255) or kEndOfFile.
  int Get() {
    const int c = Peek();
    if (c != kEndOfFile) ++pos_;
    return c;
  }
  bool AtEnd() { return Peek() == kEndOfFile; }
  // True at the end of the file or before a carriage return or line feed.
  bool AtLineEnd();
  // Consumes the rest of the line and its end: CR LF, a lone CR or a lone LF.
  void SkipLine();
  // Reads up to `max` bytes of the current line into `out` without consuming
  // the line end; returns how many were read.
  size_t ReadLinePart(char* out, size_t max) { return ReadLinePartUntil(out, max, '\n'); }
  // The same, stopping also before the byte `mark`, which is left unread.
  size_t ReadLinePartUntil(char* out, size_t max, char mark);

  // Reads up to `max` bytes of the current line into `out`, skips the rest of
  // the line and consumes its end; a `mark` byte ends the line too and is left
  // unread. Returns how many bytes were read into `out`; `cut`, when given,
  // tells whether bytes of the line were skipped, counting only bytes outside
  // `droppable` when that is given (bytes whose loss loses nothing).
  size_t ReadLineUntil(char* out, size_t max, char mark, bool* cut = nullptr,
                       const ByteSet* droppable = nullptr);
  // Reads the current line as ReadLineUntil does, but hands out a view of
  // its first `max` bytes instead of a copy: a view into the read buffer
  // when the whole line stands in it, else of `scratch` (room for `max`
  // bytes), into which the line is then copied. The view holds until the
  // next read.
  std::string_view ReadLineView(char* scratch, size_t max, char mark, bool* cut = nullptr,
                                const ByteSet* droppable = nullptr) {
    // Most lines end with a line feed in the buffer, before the next carriage
    // return or mark: one search finds the end, inline.
    if (rare_ > pos_ && rare_mark_ == mark) {
      const char* begin = buffer_.get() + pos_;
      if (const void* lf = std::memchr(begin, '\n', rare_ - pos_)) {
        const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - begin);
        if (cut != nullptr) {
          *cut = length > max && AnyOutside(std::string_view(begin + max, length - max), droppable);
        }
        pos_ += length + 1;
        return std::string_view(begin, length < max ? length : max);
      }
    }
    return ReadLineViewSlowly(scratch, max, mark, cut, droppable);
  }
  // Passes over the lines from the current one on that hold neither `a` nor
  // `b`, as far as they stand whole in the read buffer, ending in a line feed
  // (after a carriage return or not) before the next `mark` and the next
  // carriage return on its own; returns how many. The line it stops at is
  // left to be read as usual.
  size_t SkipLinesWithout(char a, char b, char mark);

 private:
  // A file's state at its start.
  void Restart(const std::string& name);
  static constexpr size_t kBufferSize = 64 * 1024;

  static constexpr size_t kUnknown = ~size_t{0};

  // Where the next occurrence of `byte` stands in the read buffer, at or after
  // pos_: end_ when the buffered bytes hold none, kUnknown until searched. A
  // search is repeated only when the reading has passed its result, so each
  // buffered byte is searched at most once for it.
  struct NextByte {
    char byte;
    size_t at = kUnknown;
  };

  bool Fill();
  int PeekAfterFill();
  // Reads a regular file on to its end, so that the digest holds all of it.
  void ReadOnForDigest();
  // Backs as much of the buffer with memory at once as a file of
  // `file_size` bytes fills.
  void BackBuffer(off_t file_size);
  // Inline: the searches for the lines passed over ask it several times a line.
  [[gnu::always_inline]] size_t NextInBuffer(NextByte& next) {
    if (next.at == kUnknown || next.at < pos_) {
      const void* found = std::memchr(buffer_.get() + pos_, next.byte, end_ - pos_);
      next.at = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.get()) : end_;
    }
    return next.at;
  }
  // Where the current line's text stops in the buffer: at its line end, at
  // `mark`, or at end_ when it goes on past the buffered bytes.
  size_t LineStop(char mark);
  // Consumes the line end at pos_ (CR LF, a lone CR or a lone LF), which
  // stands in the buffer; a CR ending the buffer needs a refill to be judged.
  void ConsumeLineEnd();
  // Kept out of line, so that ReadLineView's callers stay small enough to be
  // joined with theirs.
  [[gnu::noinline]] std::string_view ReadLineViewSlowly(char* scratch, size_t max, char mark,
                                                        bool* cut, const ByteSet* droppable);
  // Some byte of `bytes` is outside `set`; without a set, `bytes` is not empty.
  static bool AnyOutside(std::string_view bytes, const ByteSet* set) {
    if (set == nullptr) return !bytes.empty();
    for (const char c : bytes) {
      if (!(*set)[static_cast<unsigned char>(c)]) return true;
    }
    return false;
  }

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes while open
  size_t pos_ = 0;                  // next byte to read
  size_t end_ = 0;                  // bytes valid in the buffer
  bool at_eof_ = false;
  ContentDigest* digest_ = nullptr;
  NextByte next_cr_{'\r'};
  NextByte next_mark_{'\0'};
  // The two bytes whose lines SkipLinesWithout does not pass over, and the
  // next line feed, without which it passes over nothing.
  NextByte next_a_{'\0'};
  NextByte next_b_{'\0'};
  NextByte next_lf_{'\n'};
  // The nearer of the next carriage return and the next `rare_mark_` in the
  // buffer (end_ when there is neither), found by the last line read slowly;
  // 0 when unknown.
  size_t rare_ = 0;
  char rare_mark_ = '\0';
};

}  // namespace nork
