/*
 * Turns PATH:LINE[:COLUMN] text into document positions. PlaceFilter first lets a make line change
 * the current directory, then walks the line with NextPlace, asks MapPlaces for the module of each
 * path and splices the document's place in, copying what it can't translate. MapPlaces compares
 * paths in resolved form and caches lookups and digest checks. The ModuleMap pointers passed
 * around point into the map that MapPlaces owns, so a filter must not outlive it.
 */
#include "tool/map_places.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

#include "settings/content_digest.h"

namespace nork {
namespace {

namespace fs = std::filesystem;

// Paths looked up are remembered up to this many, then forgotten at once, so
// that a long input of ever new words takes bounded memory.
constexpr size_t kMaxRemembered = 65536;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A place begins at the line's start or after one of these.
bool OpensPlace(char c) {
  return IsBlank(c) || c == '(' || c == '\'' || c == '"' || c == '`' || c == '[';
}

// A colon ends a path but opens none, so text right after a colon never starts a place.
bool EndsPath(char c) {
  return c == ':' || OpensPlace(c);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// Works for a file that no longer exists too, since only the existing leading part needs
// resolving; when resolving fails, the path is just tidied lexically, so lookups still have a key.
fs::path Resolved(const fs::path& path) {
  std::error_code ignored;
  fs::path resolved = fs::weakly_canonical(path, ignored);
  return resolved.empty() ? path.lexically_normal() : resolved;
}

}  // namespace

std::optional<fs::path> FindSourceMap() {
  std::error_code error;
  fs::path dir = fs::current_path(error);
  if (error) return std::nullopt;
  for (;;) {
    const fs::path candidate = dir / kSourceMapFile;
    if (fs::exists(candidate, error)) return candidate;
    // Tested after the lookup, so the root directory is searched as well before the walk ends.
    if (!dir.has_relative_path()) return std::nullopt;
    dir = dir.parent_path();
  }
}

std::optional<Place> NextPlace(std::string_view text, size_t from) {
  const size_t n = text.size();
  size_t i = from;
  while (i < n) {
    // Looking back at text[i - 1] also covers a resumed search: `from` then follows a digit, so a
    // new place needs a separator first.
    if ((i > 0 && !OpensPlace(text[i - 1])) || EndsPath(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && !EndsPath(text[j])) ++j;
    // In "(src/a.c:12:5)" the path is "src/a.c", begin is 1, line "12", column "5" and end 13,
    // just past the column.
    if (j + 1 < n && text[j] == ':' && IsDigit(text[j + 1])) {
      Place place;
      place.begin = i;
      place.path = text.substr(i, j - i);
      place.end = SkipDigits(text, j + 1);
      place.line = text.substr(j + 1, place.end - j - 1);
      if (place.end + 1 < n && text[place.end] == ':' && IsDigit(text[place.end + 1])) {
        const size_t column_end = SkipDigits(text, place.end + 1);
        place.column = text.substr(place.end + 1, column_end - place.end - 1);
        place.end = column_end;
      }
      return place;
    }
    // Text[j] can't begin a path, so the scan moves on; "a:b:12" yields nothing, as "b" follows a
    // colon.
    i = j;  // no place begins inside the path
  }
  return std::nullopt;
}

std::optional<int64_t> DecimalNumber(std::string_view digits) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The conversion accepts a leading minus and may stop early, so the end and the sign are checked
  // as well; empty or overflowing input gives an error code.
  if (error != std::errc() || end != digits.data() + digits.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

std::optional<LocatePlace> ParseLocatePlace(std::string_view argument) {
  const size_t colon = argument.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == argument.size()) {
    return std::nullopt;
  }
  const std::string_view digits = argument.substr(colon + 1);
  // Checked apart from the conversion, so that digits too large for int64_t still give a place,
  // with `line` empty.
  if (SkipDigits(digits, 0) != digits.size()) return std::nullopt;
  return LocatePlace{std::string(argument.substr(0, colon)), std::string(digits),
                     DecimalNumber(digits)};
}

fs::path ResolvedDirectory(const fs::path& directory) {
  std::error_code ignored;
  // Made absolute before resolving, so that the lexical fallback starts from an absolute path too.
  return Resolved(fs::absolute(directory, ignored));
}

MapPlaces::MapPlaces(SourceMap map, const fs::path& file)
    : map_(std::move(map)),
      directory_(ResolvedDirectory(file.has_parent_path() ? file.parent_path() : ".")) {
  for (const ModuleMap& module : map_.modules) {
    // Assignment lets a later module with the same file replace an earlier one. The pointers stay
    // valid only while map_.modules is left unaltered.
    by_file_[Resolved(directory_ / module.module).string()] = &module;
  }
}

const ModuleMap* MapPlaces::FindResolved(const fs::path& path) const {
  const auto at = by_file_.find(Resolved(path).string());
  return at == by_file_.end() ? nullptr : at->second;
}

const ModuleMap* MapPlaces::Find(std::string_view path, const fs::path& from) {
  if (path.empty()) return nullptr;
  std::string key = from.string();
  // The zero byte keeps directory and path apart: "/a" with "b/c" must not share a key with "/ab"
  // with "/c".
  key += '\0';
  key += path;
  if (const auto known = found_.find(key); known != found_.end()) return known->second;
  const fs::path named{std::string(path)};
  const ModuleMap* module = FindResolved(from / named);
  // An absolute path replaces the directory it is joined to, so a second try could only help a
  // relative one.
  if (module == nullptr && named.is_relative()) module = FindResolved(directory_ / named);
  if (found_.size() >= kMaxRemembered) found_.clear();
  // Misses are remembered as null, sparing repeated words another file system lookup.
  found_.emplace(std::move(key), module);
  return module;
}

std::string MapPlaces::PathFrom(std::string_view path, const fs::path& from) const {
  const fs::path stored(path);
  if (stored.is_absolute() || from == directory_) return std::string(path);
  // With the map in /p and `from` /p/build, "doc/a" becomes "../doc/a"; when no relative form
  // exists, the absolute path is given.
  const fs::path relative = (directory_ / stored).lexically_normal().lexically_relative(from);
  return relative.empty() ? (directory_ / stored).lexically_normal().string() : relative.string();
}

bool MapPlaces::Unchanged(const ModuleMap& module) {
  if (!module.written) return true;
  // The digest is taken once per module and the answer kept, so a change to the file after that
  // goes unnoticed by this object.
  const auto [at, fresh] = unchanged_.try_emplace(&module, true);
  if (fresh) {
    int error = 0;
    const std::optional<ContentDigest> now =
        DigestOfFile(directory_ / module.module, module.written->kind, error);
    // Without a digest, the module counts as unchanged only if no error was reported.
    at->second = now ? *now == *module.written : error == 0;
  }
  return at->second;
}

PlaceFilter::PlaceFilter(MapPlaces* map, fs::path start) : map_(map) {
  directories_.push_back(std::move(start));
}

// make's lines "make[N]: Entering directory 'DIR'" and "make[N]: Leaving
// directory 'DIR'" (any program name that ends in make, [N] optional, DIR in
// '...' or `...').
void PlaceFilter::FollowMake(std::string_view text) {
  const size_t colon = text.find(": ");
  if (colon == std::string_view::npos) return;
  std::string_view program = text.substr(0, colon);
  if (!program.empty() && program.back() == ']') {
    const size_t open = program.rfind('[');
    if (open == std::string_view::npos) return;
    program = program.substr(0, open);
  }
  if (!program.ends_with("make") || program.find(' ') != std::string_view::npos) return;
  std::string_view rest = text.substr(colon + 2);
  const bool entering = rest.starts_with("Entering directory ");
  if (!entering && !rest.starts_with("Leaving directory ")) return;
  // 19 and 18 are the lengths of the two phrases, trailing blank included.
  rest.remove_prefix(entering ? 19 : 18);
  // The size check keeps a lone quote from serving as both opening and closing one.
  if (rest.size() < 2 || (rest.front() != '\'' && rest.front() != '`') || rest.back() != '\'') {
    return;
  }
  if (!entering) {
    // The start directory is never popped, so directories_.back() stays valid even after unmatched
    // "Leaving" lines.
    if (directories_.size() > 1) directories_.pop_back();
    return;
  }
  const fs::path entered{std::string(rest.substr(1, rest.size() - 2))};
  // A relative DIR is taken from the directory current so far.
  directories_.push_back(ResolvedDirectory(directories_.back() / entered));
}

std::optional<std::string> PlaceFilter::DocumentPlace(const Place& place) {
  const fs::path& from = directories_.back();
  const ModuleMap* module = map_->Find(place.path, from);
  if (module == nullptr) return std::nullopt;
  // Noted before the line is looked up, so a changed module is reported even if this place can't
  // be translated. told_ outlives TakeChanged, so it is not reported again later.
  if (!map_->Unchanged(*module) && told_.insert(module).second) changed_.push_back(module);
  const std::optional<int64_t> line = DecimalNumber(place.line);
  if (!line) return std::nullopt;
  const MapRun* run = LookUpLine(*module, *line).run;
  if (run == nullptr) return std::nullopt;
  std::string out = map_->PathFrom(run->document, from) + ":" +
                    std::to_string(run->document_line + (*line - run->line));
  if (!place.column.empty()) {
    const std::optional<int64_t> column = DecimalNumber(place.column);
    int64_t moved = 0;
    if (!column || __builtin_sub_overflow(*column, int64_t{run->shift}, &moved)) {
      return std::nullopt;
    }
    // With a shift of 4, column 9 becomes 5, while column 2 would be -2 and is raised to 1.
    out += ":" + std::to_string(std::max<int64_t>(1, moved));
  }
  return out;
}

std::string PlaceFilter::Line(std::string_view text) {
  if (map_ == nullptr) return std::string(text);
  // Comes before the search, so places on a make line are already seen from the new directory.
  FollowMake(text);
  std::string out;
  size_t copied = 0;
  for (std::optional<Place> place = NextPlace(text, 0); place;
       place = NextPlace(text, place->end)) {
    const std::optional<std::string> document = DocumentPlace(*place);
    // `copied` stays put here, so the untranslated place goes out with the next stretch of plain
    // text.
    if (!document) continue;
    out.append(text, copied, place->begin - copied);
    out += *document;
    copied = place->end;
  }
  out.append(text, copied);
  return out;
}

std::vector<const ModuleMap*> PlaceFilter::TakeChanged() {
  return std::exchange(changed_, {});
}

}  // namespace nork
