// nork locate and nork filter: from a place in a module back to the place in
// the document it came from, through the source map NORK_MAP.JSON that
// nork run writes.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/generate/source_map_file.h"
#include "settings/arguments.h"
#include "tool/map_places.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

namespace fs = std::filesystem;

// The map named by --map, or found from the current directory up; nullopt
// with the reason in `error` (the file named first) when there is none or it
// cannot be read.
std::optional<MapPlaces> LoadMap(const std::string& given, std::string& error) {
  // An empty `given` counts as no --map, so `file` stays empty only when the upward search found
  // nothing.
  std::optional<fs::path> file;
  if (!given.empty()) {
    file = given;
  } else {
    file = FindSourceMap();
  }
  if (!file) {
    error = "no source map " + std::string(kSourceMapFile) +
            " in the current directory or a directory above it";
    return std::nullopt;
  }
  std::optional<SourceMap> map = ReadSourceMap(file->string(), error);
  if (!map) {
    // The right side is built before `error` is overwritten, so the reader's reason survives
    // behind the file name. A map from --map is named as it was typed, a found one by its full
    // path.
    error = (given.empty() ? file->string() : given) + ": " + error;
    return std::nullopt;
  }
  // The file's path goes along because the relative paths in the map are seen from the map's own
  // directory.
  return MapPlaces(std::move(*map), *file);
}

// Goes to standard error, so that standard output holds nothing but places, or the filtered text.
void TellChanged(std::string_view command, const MapPlaces& map, const ModuleMap& module,
                 const fs::path& from) {
  std::cerr << "nork " << command << ": " << map.PathFrom(module.module, from)
            << " changed since the map was written; run nork run again\n";
}

int RunLocate(const std::vector<std::string>& args) {
  std::string map_file;
  std::vector<std::string> places;
  ArgumentReader in(args);
  while (in.More()) {
    std::string place;
    // Each argument is tried as an operand, then as --map; what neither takes is rejected, and the
    // failure is looked at once, after the loop.
    if (in.Operand(place)) {
      places.push_back(place);
    } else if (!in.Value("--map", "a file name", map_file)) {
      in.Reject();
    }
  }
  if (in.Failed()) return ToolUsageError(kLocateCommand, in.Error());
  if (places.size() != 1) return ToolUsageError(kLocateCommand, "give one MODULE:LINE");
  // The place is parsed before the map is loaded, so a malformed one is reported as a usage error
  // even where there is no map.
  const std::optional<LocatePlace> place = ParseLocatePlace(places[0]);
  if (!place) return ToolUsageError(kLocateCommand, "'" + places[0] + "' is not MODULE:LINE");
  std::string error;
  std::optional<MapPlaces> map = LoadMap(map_file, error);
  if (!map) {
    std::cerr << "nork locate: " << error << "\n";
    return 2;
  }
  // Resolved the same way as the map's directory, since PathFrom compares the two as text.
  const fs::path here = ResolvedDirectory(".");
  const ModuleMap* module = map->Find(place->module, here);
  if (module == nullptr) {
    std::cerr << "nork locate: " << place->module << " is not in the source map "
              << (map_file.empty() ? map->PathFrom(std::string(kSourceMapFile), here) : map_file)
              << "\n";
    return 1;
  }
  // Checked before the lookup, so the warning comes whether or not the line is found. A place
  // found in a changed module is still printed, but with status 1.
  const bool unchanged = map->Unchanged(*module);
  if (!unchanged) TellChanged("locate", *map, *module, here);
  // `line` is empty when the digits do not fit 64 bits; the empty lookup then falls through to the
  // last message, which prints the digits as typed.
  const MapLookup found = place->line ? LookUpLine(*module, *place->line) : MapLookup{};
  if (found.run != nullptr) {
    std::cout << map->PathFrom(found.run->document, here) << ":"
              << found.run->document_line + (*place->line - found.run->line) << " "
              << found.run->stub << "\n";
    return unchanged ? 0 : 1;
  }
  // A made line has no document line of its own, so the command line's number is printed without
  // an offset, and the status is 1 even for an unchanged module.
  if (found.made != nullptr) {
    std::cout << map->PathFrom(found.made->document, here) << ":" << found.made->document_line
              << " " << found.made->stub << " (made by the engine: "
              << (found.made->kind == kMadeLineNumber ? "line-number comment"
                                                      : "copy of the command line")
              << ")\n";
    return 1;
  }
  std::cerr << "nork locate: line " << place->digits << " is not in "
            << map->PathFrom(module->module, here) << " (" << module->lines << " lines)\n";
  return 1;
}

// A missing or unreadable map does not stop the filter: in a pipe the input must still come
// through, so it is copied as it is and the status stays 0.
int RunFilter(const std::vector<std::string>& args) {
  std::string map_file;
  ArgumentReader in(args);
  while (in.More()) {
    // No operand is taken; the text comes from standard input alone.
    if (!in.Value("--map", "a file name", map_file)) in.Reject();
  }
  if (in.Failed()) return ToolUsageError(kFilterCommand, in.Error());
  std::string error;
  std::optional<MapPlaces> map = LoadMap(map_file, error);
  if (!map) std::cerr << "nork filter: " << error << "; places are left as they are\n";
  const fs::path here = ResolvedDirectory(".");
  // The filter keeps a pointer to the map, which therefore has to outlive it; a null pointer makes
  // Line return its text unchanged.
  PlaceFilter filter(map ? &*map : nullptr, here);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << filter.Line(line);
    // getline meets the end of input inside a last line that has no newline, and none is added
    // then: "a\nb" comes out as "a\nb", byte for byte.
    if (!std::cin.eof()) std::cout << '\n';
    const std::vector<const ModuleMap*> changed = filter.TakeChanged();
    if (!changed.empty()) {
      // The rewritten line is flushed before the warning, so the two keep their order when both
      // streams go to one terminal. `*map` is valid here, as without a map no module is ever
      // listed as changed.
      std::cout.flush();
      for (const ModuleMap* module : changed) TellChanged("filter", *map, *module, here);
    }
  }
  std::cout.flush();
  return 0;
}

}  // namespace

// The synopsis is printed after "nork locate" in the usage line, and the help below that line with
// nothing added after it, so the help text has to end in its own newline.
const ToolCommand kLocateCommand = {
    "locate",
    "[--map FILE] MODULE:LINE",
    "show the document line that a module line came from",
    "Looks up line LINE of the module MODULE in the source map and prints\n"
    "DOCUMENT:LINE and the name of the stub the line belongs to. A line the\n"
    "engine made itself (a copied command line, a line-number comment) is shown\n"
    "with the command line it stands for.\n"
    "\n"
    "The map is FILE, or NORK_MAP.JSON (which nork run writes) in the current\n"
    "directory or the nearest directory above it. MODULE may be given from the\n"
    "current directory, from the map's directory or as an absolute path; the\n"
    "document's place is printed as seen from the current directory. When the\n"
    "module is no longer what the run wrote, the answer comes with a line on\n"
    "standard error that says so.\n"
    "\n"
    "  --map FILE  read FILE instead of looking for NORK_MAP.JSON\n"
    "\n"
    "Exit status: 0 when the line came from a document; 1 when the engine made\n"
    "it, it is not in the map or the module changed since the map was written;\n"
    "2 when there is no map, it cannot be read or the arguments are wrong.\n",
    RunLocate,
};

// The statuses in this help are those RunFilter returns itself; an error thrown while it runs is
// turned into status 2 by main.
const ToolCommand kFilterCommand = {
    "filter",
    "[--map FILE]",
    "rewrite MODULE:LINE[:COLUMN] places in standard input to document places",
    "Copies standard input to standard output and rewrites every MODULE:LINE and\n"
    "MODULE:LINE:COLUMN of a module in the source map to the place in the\n"
    "document that the line came from; the column moves by the difference in\n"
    "indentation. Places in lines the engine made itself, and in files the map\n"
    "does not know, stay as they are. For example:\n"
    "\n"
    "  cc -c fib.c 2>&1 | nork filter\n"
    "  make -C src 2>&1 | nork filter\n"
    "\n"
    "The map and the modules are found as for nork locate. make's lines\n"
    "\"make[N]: Entering directory 'DIR'\" and \"Leaving directory 'DIR'\" move the\n"
    "directory that paths are seen from. Without a map, or with one that cannot\n"
    "be read, the input is copied unchanged and a line on standard error says\n"
    "why; a module changed since the map was written is named there once.\n"
    "\n"
    "  --map FILE  read FILE instead of looking for NORK_MAP.JSON\n"
    "\n"
    "Exit status: 0, or 2 when the arguments are wrong.\n",
    RunFilter,
};

}  // namespace nork
