// nork_helpc SOURCE OUTPUT: compiles a help source into a help file. Errors in
// the source are listed as SOURCE:LINE: reason on standard error, and then no
// file is written. Exit status 0 on success, 1 for a faulty source, 2 when a
// file cannot be read or written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ui/help/help_compiler.h"

namespace {

bool ReadWhole(const std::string& name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes beside the target and renames, so a failed run leaves no half file.
bool WriteWhole(const std::string& name, const std::string& bytes) {
  const std::string temporary = name + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, name, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: nork_helpc SOURCE OUTPUT\n";
    return 2;
  }
  const std::string source_name = argv[1];
  const std::string output_name = argv[2];
  std::string source;
  if (!ReadWhole(source_name, source)) {
    std::cerr << source_name << ": cannot read the help source\n";
    return 2;
  }
  const nork::HelpCompileResult result = nork::CompileHelpSource(source);
  for (const nork::HelpSourceError& e : result.errors) {
    std::cerr << source_name << ':' << e.line << ": " << e.reason << '\n';
  }
  if (!result.errors.empty()) return 1;
  std::string bytes;
  try {
    bytes = nork::EncodeHelpFile(result.image);
  } catch (const std::exception& e) {
    std::cerr << source_name << ": " << e.what() << '\n';
    return 1;
  }
  if (!WriteWhole(output_name, bytes)) {
    std::cerr << output_name << ": cannot write the help file\n";
    return 2;
  }
  return 0;
}
