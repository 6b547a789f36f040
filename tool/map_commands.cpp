// nork locate and nork filter: from a place in a module back to the place in
// the document it came from, through the source map NORK_MAP.JSON that
// nork run writes.
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/generate/source_map.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

// The map file: --map FILE / --map=FILE at args[i], NORK_MAP.JSON otherwise.
bool TakeMapOption(const std::vector<std::string>& args, size_t& i, std::string& file) {
  if (args[i].rfind("--map=", 0) == 0 && args[i].size() > 6) {
    file = args[i].substr(6);
    return true;
  }
  if (args[i] == "--map" && i + 1 < args.size()) {
    file = args[++i];
    return true;
  }
  return false;
}

std::optional<SourceMap> LoadMap(const std::string& file, std::string_view command) {
  std::string error;
  std::optional<SourceMap> map = ReadSourceMap(file, error);
  if (!map) std::cerr << "nork " << command << ": " << file << ": " << error << "\n";
  return map;
}

// "MODULE:LINE" split at its last colon; false when LINE is no number.
bool SplitPlace(const std::string& place, std::string& module, int64_t& line) {
  const size_t colon = place.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == place.size()) return false;
  const std::string digits = place.substr(colon + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 12) {
    return false;
  }
  module = place.substr(0, colon);
  line = std::stoll(digits);
  return true;
}

int RunLocate(const std::vector<std::string>& args) {
  std::string map_file(kSourceMapFile);
  std::vector<std::string> places;
  for (size_t i = 0; i < args.size(); ++i) {
    if (TakeMapOption(args, i, map_file)) continue;
    if (!args[i].empty() && args[i][0] == '-') {
      return ToolUsageError(kLocateCommand, "unknown option '" + args[i] + "'");
    }
    places.push_back(args[i]);
  }
  if (places.size() != 1) return ToolUsageError(kLocateCommand, "give one MODULE:LINE");
  std::string module_name;
  int64_t line = 0;
  if (!SplitPlace(places[0], module_name, line)) {
    return ToolUsageError(kLocateCommand, "'" + places[0] + "' is not MODULE:LINE");
  }
  const std::optional<SourceMap> map = LoadMap(map_file, "locate");
  if (!map) return 2;
  const ModuleMap* module = FindModule(*map, module_name);
  if (module == nullptr) {
    std::cerr << "nork locate: " << module_name << " is not in " << map_file << "\n";
    return 1;
  }
  const MapLookup found = LookUpLine(*module, line);
  if (found.run != nullptr) {
    std::cout << found.run->document << ":" << found.run->document_line + (line - found.run->line)
              << " " << found.run->stub << "\n";
    return 0;
  }
  if (found.made != nullptr) {
    std::cout << found.made->document << ":" << found.made->document_line << " " << found.made->stub
              << " (made by the engine: "
              << (found.made->kind == kMadeLineNumber ? "line-number comment"
                                                      : "copy of the command line")
              << ")\n";
    return 1;
  }
  std::cerr << "nork locate: line " << line << " is not in " << module->module << " ("
            << module->lines << " lines)\n";
  return 1;
}

// One MODULE:LINE[:COLUMN] of a mapped module, at the start of a line or
// after a blank or an opening bracket or quote, as compilers and tools
// write them.
const std::regex& PlacePattern() {
  static const std::regex pattern(R"((^|[\s('"`\[])([^\s:('"`\[]+):([0-9]+)(:([0-9]+))?)");
  return pattern;
}

std::string FilterLine(const SourceMap& map, const std::string& text) {
  std::string out;
  auto from = text.cbegin();
  std::smatch match;
  while (std::regex_search(from, text.cend(), match, PlacePattern(),
                           from == text.cbegin() ? std::regex_constants::match_default
                                                 : std::regex_constants::match_prev_avail)) {
    out.append(from, match[2].first);
    const ModuleMap* module = FindModule(map, match[2].str());
    const MapLookup found =
        module != nullptr ? LookUpLine(*module, std::stoll(match[3].str())) : MapLookup{};
    if (found.run != nullptr) {
      const int64_t line = std::stoll(match[3].str());
      out += found.run->document + ":" +
             std::to_string(found.run->document_line + (line - found.run->line));
      if (match[5].matched) {
        const int64_t column = std::max<int64_t>(1, std::stoll(match[5].str()) - found.run->shift);
        out += ":" + std::to_string(column);
      }
    } else {
      out.append(match[2].first, match[0].second);
    }
    from = match[0].second;
  }
  out.append(from, text.cend());
  return out;
}

int RunFilter(const std::vector<std::string>& args) {
  std::string map_file(kSourceMapFile);
  for (size_t i = 0; i < args.size(); ++i) {
    if (!TakeMapOption(args, i, map_file)) {
      return ToolUsageError(kFilterCommand, "unknown argument '" + args[i] + "'");
    }
  }
  const std::optional<SourceMap> map = LoadMap(map_file, "filter");
  if (!map) return 2;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << FilterLine(*map, line);
    if (!std::cin.eof()) std::cout << '\n';
  }
  std::cout.flush();
  return 0;
}

}  // namespace

const ToolCommand kLocateCommand = {
    "locate",
    "[--map FILE] MODULE:LINE",
    "show the document line that a module line came from",
    "Looks up line LINE of the module MODULE in the source map (NORK_MAP.JSON of\n"
    "the current directory, which nork run writes, or FILE) and prints\n"
    "DOCUMENT:LINE and the name of the stub the line belongs to. A line the\n"
    "engine made itself (a copied command line, a line-number comment) is shown\n"
    "with the command line it stands for.\n"
    "\n"
    "  --map FILE  read FILE instead of NORK_MAP.JSON\n"
    "\n"
    "Exit status: 0 when the line came from a document; 1 when the engine made\n"
    "it or it is not in the map; 2 when the map cannot be read or the arguments\n"
    "are wrong.\n",
    RunLocate,
};

const ToolCommand kFilterCommand = {
    "filter",
    "[--map FILE]",
    "rewrite MODULE:LINE[:COLUMN] places in standard input to document places",
    "Copies standard input to standard output and rewrites every MODULE:LINE and\n"
    "MODULE:LINE:COLUMN of a module in the source map (NORK_MAP.JSON, or FILE)\n"
    "to the place in the document that the line came from; the column moves by\n"
    "the difference in indentation. Places in lines the engine made itself, and\n"
    "in files the map does not know, stay as they are. For example:\n"
    "\n"
    "  cc -c fib.c 2>&1 | nork filter\n"
    "\n"
    "  --map FILE  read FILE instead of NORK_MAP.JSON\n"
    "\n"
    "Exit status: 0, or 2 when the map cannot be read.\n",
    RunFilter,
};

}  // namespace nork
