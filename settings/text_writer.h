// A text file written through a buffer: writing costs no system call per
// line. Opening and closing report the system's error code (errno), 0 for
// success; a write reports whether it and every earlier one succeeded.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "settings/content_digest.h"
#include "settings/io_error.h"

namespace nork {

class TextWriter {
 public:
  // Stands between the buffer and the file: each time the buffer goes out,
  // the gate sees its bytes first and may keep them from the file. A
  // replacing file holds back bytes equal to the file it replaces this way
  // (engine/text/replacing_file.h).
  class Gate {
   public:
    enum class Verdict {
      kHeldBack,  // the gate keeps the bytes: nothing is written
      kWrite,     // the bytes are written now; the gate has let out what it held
      kRefused,   // the writing cannot go on; the gate knows why
    };
    virtual Verdict Pass(std::string_view bytes) = 0;

   protected:
    ~Gate() = default;
  };

  TextWriter();
  ~TextWriter();  // flushes and closes a file still open
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates the file for writing, emptying an existing one.
  int OpenWrite(const std::string& name);
  // Writes to a descriptor that is already open, such as standard output;
  // `name` is used in messages. Close closes it.
  void OpenDescriptorWrite(int fd, const std::string& name);
  // Adds every byte written from now on to `digest`, which must outlive the
  // open file; nullptr stops it. Open forgets it.
  void KeepDigest(ContentDigest* digest) { digest_ = digest; }
  // Hands every buffer's worth written from now on to `gate` before the file
  // (nullptr: none). Open forgets it. `expected_size`: about how many bytes
  // the file will take, so that the buffer can be backed with memory at once.
  void SetGate(Gate* gate, size_t expected_size);
  // Writes what is buffered and closes; returns the first error met while
  // writing (a full disk shows here at the latest) or of the close itself.
  // Bytes the gate refused are no error of the system's: they give 0.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

  // Each returns false when this or any earlier write failed.
  bool Write(std::string_view bytes);
  // The buffer's size: while nothing is buffered, each whole buffer's worth
  // of a Write goes on as it is, uncopied.
  static constexpr size_t kBufferSize = 64 * 1024;
  // Writes `indent` blanks, `text` and a line feed. Most lines fit in the
  // buffer: they are put there inline.
  bool WriteLine(size_t indent, std::string_view text) {
    if (IsOpen() && kBufferSize - pos_ > indent + text.size()) {
      char* at = buffer_.get() + pos_;
      std::memset(at, ' ', indent);
      std::memcpy(at + indent, text.data(), text.size());
      at[indent + text.size()] = '\n';
      pos_ += indent + text.size() + 1;
      return !Failed();
    }
    return WriteLineInPieces(indent, text);
  }
  bool Put(char c) { return Write(std::string_view(&c, 1)); }
  bool Flush();
  // Writes `bytes` to the file at once, past the buffer and the gate: for a
  // gate that lets out what it held.
  bool WriteThrough(std::string_view bytes);
  bool Failed() const { return write_error_ != 0 || refused_; }
  // 0, or the system's error code of the first write that failed.
  int WriteError() const { return write_error_; }
  // Writes and raises IoError on failure: for output that has no checked path.
  void WriteUnchecked(std::string_view bytes);

 private:
  // A file's state at its start.
  void Restart(const std::string& name);
  // Hands bytes on, in order: to the digest, the gate, then the file.
  bool PassOn(std::string_view bytes);
  // WriteLine for a line that does not fit in the buffer, or a closed file.
  [[gnu::noinline]] bool WriteLineInPieces(size_t indent, std::string_view text);

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes while open
  size_t pos_ = 0;                  // bytes buffered
  int write_error_ = 0;
  bool refused_ = false;  // the gate refused bytes
  Gate* gate_ = nullptr;
  ContentDigest* digest_ = nullptr;
};

}  // namespace nork
