/*
 * Computes the word hash over pieces of any length and turns hashes into text and back. AddWords
 * carries whole words in words_ and up to seven leftover bytes in tail_, and refreshes hash on
 * each call, so a digest can be compared between additions. DigestOfFile feeds a file through Add,
 * one buffer at a time.
 */
#include "settings/content_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/file_io.h"

namespace nork {

std::string HashText(uint64_t hash) {
  std::string text(16, '0');
  // Filled from the last digit backwards, so leading zeros stay: 0x2a gives fourteen zeros, then
  // "2a".
  for (size_t i = text.size(); i-- > 0; hash >>= 4) text[i] = "0123456789abcdef"[hash & 15];
  return text;
}

std::optional<uint64_t> ParseHashText(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  uint64_t hash = 0;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    // Upper-case digits are refused too: an accepted text is exactly what HashText writes for its
    // value.
    if (!digit && !(c >= 'a' && c <= 'f')) return std::nullopt;
    hash = hash << 4 | static_cast<uint64_t>(digit ? c - '0' : c - 'a' + 10);
  }
  return hash;
}

void ContentDigest::AddWords(std::string_view bytes) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  uint64_t h = words_;
  uint64_t tail = tail_;
  // Add raises size only after this call, so it still counts the earlier bytes: 13 of them leave 5
  // in tail, and the next byte goes in at bit 40.
  auto filled = static_cast<unsigned>(static_cast<uint64_t>(size) % 8);  // bytes in tail
  if (filled != 0) {
    for (; filled < 8 && left > 0; ++filled, ++next, --left) {
      tail |= uint64_t{static_cast<unsigned char>(*next)} << (8 * filled);
    }
    if (filled == 8) {
      h = Step(h, tail);
      tail = 0;
    }
  }
  // Eight words a turn: the steps depend on each other, the loop's own
  // counting need not be done for each.
  for (; left >= 64; next += 64, left -= 64) {
    h = Step(Step(Step(Step(h, Word(next)), Word(next + 8)), Word(next + 16)), Word(next + 24));
    h = Step(Step(Step(Step(h, Word(next + 32)), Word(next + 40)), Word(next + 48)),
             Word(next + 56));
  }
  for (; left >= 8; next += 8, left -= 8) h = Step(h, Word(next));
  // Starting at bit 0 is right: tail is zero here, unless the piece ran out while filling it, and
  // then left is 0.
  for (unsigned i = 0; i < left; ++i) {
    tail |= uint64_t{static_cast<unsigned char>(next[i])} << (8 * i);
  }
  words_ = h;
  tail_ = tail;
  hash = Finish(h, tail, size + static_cast<int64_t>(bytes.size()));
}

std::optional<ContentDigest> DigestOfFile(const std::string& path, HashKind kind, int& error) {
  // Without O_NONBLOCK, opening a pipe that has no writer would wait before its type could be
  // checked.
  const int fd = platform::Files().Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  struct stat info {};
  if (platform::Files().Fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = 0;
    platform::Files().Close(fd);
    return std::nullopt;
  }
  ContentDigest digest(kind);
  char buffer[65536];
  for (;;) {
    const ssize_t n = platform::Files().Read(fd, buffer, sizeof buffer);
    if (n > 0) {
      digest.Add(std::string_view(buffer, static_cast<size_t>(n)));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Saved before Close, which may change errno.
      error = errno;
      platform::Files().Close(fd);
      return std::nullopt;
    }
  }
  platform::Files().Close(fd);
  return digest;
}

}  // namespace nork
