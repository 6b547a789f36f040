#include "engine/generate/module_kind.h"

#include <algorithm>
#include <array>

namespace nork {
namespace {

// Suffixes are compared as written: .C and .H are C++, .c and .h C.
constexpr std::array<std::string_view, 16> kLineDirectiveSuffixes = {
    ".c", ".h", ".cc", ".cpp", ".cxx", ".hh", ".hpp", ".hxx",
    ".C", ".H", ".m",  ".mm",  ".y",   ".l",  ".cu",  ".i"};
constexpr std::array<std::string_view, 3> kMakeNames = {"Makefile", "makefile", "GNUmakefile"};
constexpr std::array<std::string_view, 2> kMakeSuffixes = {".mk", ".mak"};
constexpr std::array<std::string_view, 2> kTabNames = {"Makefile.am", "Makefile.in"};
constexpr std::array<std::string_view, 3> kTabSuffixes = {".make", ".go", ".tsv"};

// The last part of a path: what follows its last '/'.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// True when the base name ends in one of the suffixes and has more before it.
template <size_t N>
bool HasSuffix(std::string_view path, const std::array<std::string_view, N>& suffixes) {
  const std::string_view base = BaseName(path);
  return std::any_of(suffixes.begin(), suffixes.end(), [base](std::string_view suffix) {
    return base.size() > suffix.size() && base.ends_with(suffix);
  });
}

template <size_t N>
bool IsOneOf(std::string_view path, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), BaseName(path)) != names.end();
}

}  // namespace

bool ReadsLineDirectives(std::string_view module_path) {
  return HasSuffix(module_path, kLineDirectiveSuffixes);
}

bool ReadByMake(std::string_view module_path) {
  return IsOneOf(module_path, kMakeNames) || HasSuffix(module_path, kMakeSuffixes);
}

bool TabSignificant(std::string_view module_path) {
  return IsOneOf(module_path, kTabNames) || HasSuffix(module_path, kTabSuffixes);
}

}  // namespace nork
