// The source map's file, NORK_MAP.JSON: the map written as JSON and read back.
// NORK_2 --map writes it and reads the previous run's; nork locate, filter,
// clean, stitch and watch read it. The format is described beside the writer
// (source_map_file.cpp) and in the README.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/generate/source_map.h"

namespace nork {

// The largest map file that is read, and the most memory the map read from it
// may take; a larger map is refused with a line that says so. The reader holds
// the file's text and builds the map straight from it, charging each record
// it keeps at twice its size (the slack of the list that holds it) and each
// string at its bytes and the allocator's overhead (a name that runs share,
// once, with its entry in the index that finds it): members it does not know,
// and items of a list that are not objects, are checked and passed over
// without being kept. Reading a map thus takes at most twice the file's size
// (an outline copies the text it keeps, and so does the reading of a map that
// an earlier version wrote with names that are not UTF-8, which must not grow
// beyond kMaxSourceMapBytes then), its longest string and
// kMaxSourceMapMemory: under 450 MiB at the very worst, and a few times the
// file's size for a map that NORK_2 wrote.
inline constexpr int64_t kMaxSourceMapBytes = int64_t{64} << 20;
inline constexpr int64_t kMaxSourceMapMemory = int64_t{256} << 20;

// The map as the file's text: UTF-8 throughout (see JsonString); a string
// that is not UTF-8 also gets a member "NAME_bytes" with its exact bytes in
// hexadecimal, which the reader prefers.
std::string SourceMapJson(const SourceMap& map);
// A string as a JSON string literal in UTF-8: a byte that begins no UTF-8
// character is written as \u00XX, its Latin-1 reading.
std::string JsonString(std::string_view text);
// Writes the map under a temporary name beside `file` and moves it into
// place; false with the reason in `error` on failure.
bool WriteSourceMap(const std::string& file, const SourceMap& map, std::string& error);

// nullopt with the reason in `error` when the file cannot be read or is not
// a source map of a version this program knows.
// An outline leaves each module's runs and made lines out (what the guard
// and the modules no longer produced need), and reads several times faster.
std::optional<SourceMap> ReadSourceMap(const std::string& file, std::string& error,
                                       bool outline = false);
// The same for the file's text.
std::optional<SourceMap> ParseSourceMap(std::string_view text, std::string& error,
                                        bool outline = false);

}  // namespace nork
