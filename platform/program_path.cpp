/*
 * Finds the executable through the /proc/self/exe link; a failed read gives an empty string, not
 * an exception.
 */
#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

namespace nork::platform {

std::string ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path().string();
}

}  // namespace nork::platform
