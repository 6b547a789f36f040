// A fresh temporary directory made current for as long as it lives: the
// segment store writes NORK_SEG.TMP and modules into the current directory.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace nork {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nork-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, home_;
};

}  // namespace nork
