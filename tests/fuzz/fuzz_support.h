// Shared pieces of the fuzz targets: one private working directory for the
// whole fuzzing process, files written into it from the input bytes, and a
// terminal that swallows what the engine prints.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "settings/file_access.h"

namespace nork::fuzz {

// A stream buffer that accepts and drops every character.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The process's working directory: created at first use under the temporary
// directory and removed when the process ends. An input runs inside it
// through an Inside guard, so that libFuzzer's own relative paths (corpus,
// findings) keep their meaning between inputs.
class Workspace {
 public:
  static Workspace& Get() {
    static Workspace workspace;
    return workspace;
  }

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

  void Write(std::string_view name, std::string_view bytes) const {
    std::ofstream(path_ / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Write(std::string_view name, const uint8_t* data, size_t size) const {
    Write(name, std::string_view(reinterpret_cast<const char*>(data), size));
  }

  // Removes everything in the directory and recreates `subdirectory` (if any).
  void Clear(std::string_view subdirectory = {}) const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
    if (!subdirectory.empty()) std::filesystem::create_directories(path_ / subdirectory, ignored);
  }

 private:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nork-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    static NullBuffer null_buffer;
    static std::ostream null_terminal(&null_buffer);
    SetTerminal(&null_terminal);
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::filesystem::path path_;
};

// The workspace is the current directory while the guard lives.
class Inside {
 public:
  Inside() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Workspace::Get().path());
  }
  ~Inside() { std::filesystem::current_path(previous_); }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  std::filesystem::path previous_;
};

// A property of the system that an input broke: a finding like a crash.
inline void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace nork::fuzz
