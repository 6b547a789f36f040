// Places in modules and the source map that takes them back to the documents,
// for nork locate and nork filter: where the map is, which module a path in a
// message names, whether the module still holds what the run wrote, and the
// places (PATH:LINE[:COLUMN]) in a line of text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/generate/source_map.h"

namespace nork {

// The source map of the current directory: NORK_MAP.JSON there or in the
// nearest directory above it that has one; nullopt when none has.
std::optional<std::filesystem::path> FindSourceMap();

// One PATH:LINE or PATH:LINE:COLUMN in a line: at the line's start or after
// a blank, an opening bracket or a quote, as compilers and tools write them.
// The views point into the line; `column` is empty when there is none.
struct Place {
  size_t begin = 0;
  size_t end = 0;
  std::string_view path;
  std::string_view line;
  std::string_view column;
};

// The first place in `text` that begins at or after `from`, where `from` is 0
// or the end of the place found before. Linear in the text's length.
std::optional<Place> NextPlace(std::string_view text, size_t from);

// A string of decimal digits as a number; nullopt when it does not fit.
std::optional<int64_t> DecimalNumber(std::string_view digits);

// nork locate's argument MODULE:LINE, split at its last colon; nullopt when
// LINE is not all digits. `line` is nullopt when it is too large to be any
// line of a module.
struct LocatePlace {
  std::string module;
  std::string digits;
  std::optional<int64_t> line;
};
std::optional<LocatePlace> ParseLocatePlace(std::string_view argument);

// A source map read from its file, with its modules found by the file they
// name, however a path reaches it.
class MapPlaces {
 public:
  MapPlaces(SourceMap map, const std::filesystem::path& file);

  // The directory the map is in: module and document paths start there.
  const std::filesystem::path& Directory() const { return directory_; }
  // The module that `path` names, seen from `from` (an absolute directory):
  // the same file from there, from the map's directory, or by an absolute
  // path; the module written last when the map holds it twice.
  const ModuleMap* Find(std::string_view path, const std::filesystem::path& from);
  // A path of the map (a module's or a document's) as seen from `from`: as
  // the map spells it when `from` is the map's directory or it is absolute.
  std::string PathFrom(std::string_view path, const std::filesystem::path& from) const;
  // False when the module on disk is no longer what the run wrote (changed or
  // gone); true when it is, or when the map has no digest to tell.
  bool Unchanged(const ModuleMap& module);

 private:
  const ModuleMap* FindResolved(const std::filesystem::path& path) const;

  SourceMap map_;
  std::filesystem::path directory_;  // absolute, links resolved
  std::unordered_map<std::string, const ModuleMap*> by_file_;
  // Paths already looked up, by the directory seen from and the path.
  std::unordered_map<std::string, const ModuleMap*> found_;
  std::unordered_map<const ModuleMap*, bool> unchanged_;
};

// The directory a path is seen from: absolute, links resolved.
std::filesystem::path ResolvedDirectory(const std::filesystem::path& directory);

// nork filter's work on one line at a time: every place of a module in the
// map becomes the document's place; make's "Entering directory" and
// "Leaving directory" lines move the directory that paths are seen from.
class PlaceFilter {
 public:
  // `map` may be null: lines are then copied as they are.
  PlaceFilter(MapPlaces* map, std::filesystem::path start);
  std::string Line(std::string_view text);
  // Modules found changed since the map was written, each once, in order of
  // their first place.
  std::vector<const ModuleMap*> TakeChanged();

 private:
  void FollowMake(std::string_view text);
  std::optional<std::string> DocumentPlace(const Place& place);

  MapPlaces* map_;
  std::vector<std::filesystem::path> directories_;  // the start, then make's
  std::unordered_set<const ModuleMap*> told_;
  std::vector<const ModuleMap*> changed_;
};

}  // namespace nork
