// A fresh temporary directory for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace nork::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "nork-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code, remove_all reports failure without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same directory a second time.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

  void Write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    // Lets a name hold subdirectories: "a/b.txt" creates a first.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file when
    // Write returns.
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(std::string_view name) const { return ReadFile((path_ / name).string()); }
  bool Exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

  // A file that cannot be opened reads as an empty string.
  static std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace nork::testing
