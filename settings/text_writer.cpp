/*
 * Collects output in a 64 KiB buffer and sends each full or flushed buffer through PassOn to the
 * digest, the gate and then the descriptor. A failure is sticky: write_error_ and refused_ stay
 * set, and fail later writes, until the next open goes through Restart. Close sends out the rest
 * and is where late errors show.
 */
#include "settings/text_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/file_io.h"
#include "platform/memory.h"

namespace nork {

TextWriter::TextWriter() = default;

TextWriter::~TextWriter() {
  if (IsOpen()) Close();
}

void TextWriter::Restart(const std::string& name) {
  digest_ = nullptr;
  gate_ = nullptr;
  name_ = name;
  pos_ = 0;
  write_error_ = 0;
  refused_ = false;
}

int TextWriter::OpenWrite(const std::string& name) {
  if (IsOpen()) Close();
  Restart(name);
  const int fd = platform::OpenWithoutWaiting(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return errno;
  fd_ = fd;
  // Not zero-filled: only the bytes written are ever touched.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  return 0;
}

void TextWriter::OpenDescriptorWrite(int fd, const std::string& name) {
  if (IsOpen()) Close();
  Restart(name);
  fd_ = fd;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

// Call it after opening: Restart drops the gate, and the buffer exists only while a file is open.
void TextWriter::SetGate(Gate* gate, size_t expected_size) {
  gate_ = gate;
  if (gate != nullptr && buffer_) {
    platform::BackMemory(buffer_.get(), std::min(kBufferSize, expected_size));
  }
}

int TextWriter::Close() {
  if (!IsOpen()) return EBADF;
  int code = 0;
  if (!Flush()) code = write_error_;
  // The descriptor is closed even after a failed flush, but the earlier error wins.
  if (platform::Files().Close(fd_) != 0 && code == 0) code = errno;
  fd_ = -1;
  buffer_.reset();
  return code;
}

bool TextWriter::WriteThrough(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size() && write_error_ == 0) {
    const ssize_t n = platform::Files().Write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write of zero bytes counts as a full disk; otherwise the loop would never end.
      write_error_ = n < 0 ? errno : ENOSPC;
    }
  }
  return write_error_ == 0;
}

bool TextWriter::Flush() {
  if (!IsOpen()) return !Failed();
  const std::string_view bytes(buffer_.get(), pos_);
  // Clearing the count leaves the bytes in place for the view. Bytes that fail to go out are not
  // tried again.
  pos_ = 0;
  return PassOn(bytes);
}

bool TextWriter::PassOn(std::string_view bytes) {
  // The digest also covers bytes that are held back, refused or follow a failure.
  if (digest_ != nullptr) digest_->Add(bytes);
  if (Failed()) return false;
  if (gate_ != nullptr && !bytes.empty()) {
    switch (gate_->Pass(bytes)) {
      case Gate::Verdict::kHeldBack:
        return !Failed();
      case Gate::Verdict::kRefused:
        refused_ = true;
        return false;
      case Gate::Verdict::kWrite:
        break;
    }
  }
  // If the gate's own WriteThrough failed during Pass, this writes nothing and returns false.
  return WriteThrough(bytes);
}

bool TextWriter::Write(std::string_view bytes) {
  if (!IsOpen()) {
    if (write_error_ == 0) write_error_ = EBADF;
    return false;
  }
  while (!bytes.empty()) {
    // A full buffer waits for the next byte, so 65536 bytes written at once go straight on, but
    // 65536 gathered in parts stay until more arrives or Flush runs.
    if (pos_ == kBufferSize && !Flush()) return false;
    if (pos_ == 0 && bytes.size() >= kBufferSize) {
      // A whole buffer's worth goes on as it is, in the same pieces, uncopied.
      if (!PassOn(bytes.substr(0, kBufferSize))) return false;
      bytes.remove_prefix(kBufferSize);
      continue;
    }
    const size_t k = std::min(bytes.size(), kBufferSize - pos_);
    std::memcpy(buffer_.get() + pos_, bytes.data(), k);
    pos_ += k;
    bytes.remove_prefix(k);
  }
  return !Failed();
}

bool TextWriter::WriteLineInPieces(size_t indent, std::string_view text) {
  bool good = true;
  static const std::string kBlanks(64, ' ');
  for (size_t left = indent; left > 0;) {
    const size_t k = std::min(left, kBlanks.size());
    // Write stands before `good` so that it runs even after a failure. An indent of 150 goes out
    // as 64, 64 and 22.
    good = Write(std::string_view(kBlanks).substr(0, k)) && good;
    left -= k;
  }
  good = Write(text) && good;
  return Put('\n') && good;
}

void TextWriter::WriteUnchecked(std::string_view bytes) {
  if (!Write(bytes)) {
    // A refusal by the gate leaves write_error_ at 0, so EIO stands in for the message.
    throw IoError("cannot write " + name_ + ": " +
                  std::strerror(write_error_ != 0 ? write_error_ : EIO));
  }
}

}  // namespace nork
