// The size and hash of a file's bytes, by which a later run or tool tells
// whether the file still holds what was written or read. Both hashes are
// 64-bit and the same however the bytes are split into pieces; they tell
// edits apart, not attacks. Digests are made with the word hash, which takes
// eight bytes a step; FNV-1a, byte by byte, is what maps of earlier versions
// hold, and a digest to compare with one of those is made with it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace nork {

enum class HashKind : uint8_t { kWord, kFnv1a };

struct ContentDigest {
  HashKind kind = HashKind::kWord;
  int64_t size = 0;
  uint64_t hash = Finish(kWordStart, 0, 0);  // of the bytes added so far

  ContentDigest() = default;
  explicit ContentDigest(HashKind k)
      : kind(k), hash(k == HashKind::kFnv1a ? kFnvStart : Finish(kWordStart, 0, 0)) {}
  // A digest as stored: its kind, size and hash.
  ContentDigest(HashKind k, int64_t bytes, uint64_t value) : kind(k), size(bytes), hash(value) {}

  void Add(std::string_view bytes) {
    if (kind == HashKind::kFnv1a) {
      uint64_t h = hash;
      for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
      hash = h;
    } else {
      AddWords(bytes);
    }
    size += static_cast<int64_t>(bytes.size());
  }
  // Equal kind, size and hash; what has been added since does not matter.
  bool operator==(const ContentDigest& other) const {
    return kind == other.kind && size == other.size && hash == other.hash;
  }

 private:
  static constexpr uint64_t kFnvStart = 0xcbf29ce484222325ULL;
  static constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
  static constexpr uint64_t kWordStart = 0x243f6a8885a308d3ULL;
  static constexpr uint64_t kWordPrime = 0x9e3779b97f4a7c15ULL;

  // The hash of whole words `h`, the bytes after them (`tail`, the first in
  // its low byte) and the size.
  static constexpr uint64_t Step(uint64_t h, uint64_t word) {
    return std::rotl((h ^ word) * kWordPrime, 29);
  }
  static constexpr uint64_t Finish(uint64_t h, uint64_t tail, int64_t size) {
    h = (Step(h, tail) ^ static_cast<uint64_t>(size)) * kWordPrime;
    return h ^ (h >> 32);
  }
  static uint64_t Word(const char* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  void AddWords(std::string_view bytes);

  // The word hash's state: the hash of the whole words so far and the bytes
  // of an unfinished word, the first in the low byte.
  uint64_t words_ = kWordStart;
  uint64_t tail_ = 0;
};

// The hash as 16 lower-case hexadecimal digits, and back (nullopt for any
// other text).
std::string HashText(uint64_t hash);
std::optional<uint64_t> ParseHashText(std::string_view text);

// The digest of the bytes of the regular file at `path` now, with the hash
// of `kind` (the word hash when not given); nullopt with the
// system's error code in `error` when it cannot be read, with 0 when it is no
// regular file (a device, a pipe), whose bytes are not kept.
std::optional<ContentDigest> DigestOfFile(const std::string& path, HashKind kind, int& error);
inline std::optional<ContentDigest> DigestOfFile(const std::string& path, int& error) {
  return DigestOfFile(path, HashKind::kWord, error);
}

}  // namespace nork
