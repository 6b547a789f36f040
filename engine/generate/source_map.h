// The source map: where each line of each module written by a run came from.
// Generation records it while it expands the modules; NORK_2 --map writes it
// to NORK_MAP.JSON, and nork locate and nork filter read it back. The file
// format is described beside its writer (source_map.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan/stub_tables.h"
#include "settings/settings.h"

namespace nork {

inline constexpr int kSourceMapVersion = 1;
inline constexpr std::string_view kSourceMapFile = "NORK_MAP.JSON";

// Module lines line..line+count-1 are document lines
// document_line..document_line+count-1, each moved `shift` columns to the
// right (left when negative).
struct MapRun {
  int64_t line = 0;
  int64_t count = 0;
  std::string document;
  int32_t document_line = 0;
  int32_t shift = 0;
  std::string stub;  // the stub whose lines they are, as spelled
};

inline constexpr std::string_view kMadeCommand = "command";        // a copied command line
inline constexpr std::string_view kMadeLineNumber = "linenumber";  // a line-number comment

// Module lines that the engine made itself; document and document_line name
// the command line they copy or stand for.
struct MadeRun {
  int64_t line = 0;
  int64_t count = 0;
  std::string kind;  // kMadeCommand or kMadeLineNumber
  std::string document;
  int32_t document_line = 0;
  std::string stub;
};

struct ModuleMap {
  std::string module;  // its path as written
  int64_t lines = 0;
  std::vector<MapRun> runs;
  std::vector<MadeRun> made;
};

struct SourceMap {
  int version = kSourceMapVersion;
  std::vector<ModuleMap> modules;
};

// Recording, switched on by the driver before generation; off, every call
// below costs one test.
void SetMapRecording(bool on, const SETTINGS* settings = nullptr);
bool MapRecording();
void MapBeginModule();
// Lines written from a stored segment of `stub` starting at module line
// `first_line`; a command segment is a copy the engine made.
void MapSegment(ST_SEGMENT seg, bool command, int64_t first_line, int32_t shift, const STUB& stub);
void MapLineNumber(int64_t line, const STUB& stub);
// Keeps the module's record once the module is in place.
void MapEndModule(std::string_view path, int64_t lines);
// The modules recorded since recording was switched on.
const SourceMap& RecordedMap();

std::string SourceMapJson(const SourceMap& map);
// A string as a JSON string literal in UTF-8: a byte that begins no UTF-8
// character is written as \u00XX, its Latin-1 reading.
std::string JsonString(std::string_view text);
// Writes the map under a temporary name beside `file` and moves it into
// place; false with the reason in `error` on failure.
bool WriteSourceMap(const std::string& file, const SourceMap& map, std::string& error);
// nullopt with the reason in `error` when the file cannot be read or is not
// a source map of a version this program knows.
std::optional<SourceMap> ReadSourceMap(const std::string& file, std::string& error);

// Where a module line came from: a run, a made line, or neither.
struct MapLookup {
  const MapRun* run = nullptr;
  const MadeRun* made = nullptr;
};
// The module found by its path as written or by the same file reached
// through another spelling of its path (./x.c, an absolute path).
const ModuleMap* FindModule(const SourceMap& map, std::string_view module);
MapLookup LookUpLine(const ModuleMap& module, int64_t line);

}  // namespace nork
