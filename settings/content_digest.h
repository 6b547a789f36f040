// The size and hash of a file's bytes, by which a later run or tool tells
// whether the file still holds what was written or read. The hash is 64-bit
// FNV-1a: cheap, byte by byte, the same however the bytes are split into
// pieces; it tells edits apart, not attacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nork {

struct ContentDigest {
  static constexpr uint64_t kStart = 0xcbf29ce484222325ULL;
  static constexpr uint64_t kPrime = 0x100000001b3ULL;

  int64_t size = 0;
  uint64_t hash = kStart;

  void Add(std::string_view bytes) {
    uint64_t h = hash;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * kPrime;
    hash = h;
    size += static_cast<int64_t>(bytes.size());
  }
  bool operator==(const ContentDigest&) const = default;
};

// The hash as 16 lower-case hexadecimal digits, and back (nullopt for any
// other text).
std::string HashText(uint64_t hash);
std::optional<uint64_t> ParseHashText(std::string_view text);

// The digest of the bytes of the regular file at `path` now; nullopt with the
// system's error code in `error` when it cannot be read, with 0 when it is no
// regular file (a device, a pipe), whose bytes are not kept.
std::optional<ContentDigest> DigestOfFile(const std::string& path, int& error);

}  // namespace nork
