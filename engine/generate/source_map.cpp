// The source map's recorder: what generation calls while it writes the
// modules, the previous run's map as the guard of edited modules, and
// looking a module line up. The file lives in source_map_file.cpp.
#include "engine/generate/source_map.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <utility>

#include "engine/scan/name_spelling.h"
#include "engine/text/line_origin.h"
#include "engine/text/replacing_file.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"

namespace nork {
namespace {

struct Recorder {
  bool on = false;
  const SETTINGS* settings = nullptr;
  SourceMap map;
  ModuleMap module;
  std::vector<int32_t> open;  // the expansions begun and not ended, innermost last
  // The spellings of the stubs met so far, their texts in one book, and for
  // the record of each stub's command line (its own) 1 + the index of its
  // spelling there, 0 while it has none: 16 bits per record, not a name (a
  // store holds fewer records than that counts).
  MapNameBook book;
  std::vector<MapName> spellings;
  std::vector<uint16_t> spelling_of;
  MapName document;              // the document of the run recorded last
  FT_FILE_LINES document_lines;  // and the ids of its lines
  MapName command_kind{std::string(kMadeCommand)};
  MapName line_number_kind{std::string(kMadeLineNumber)};
  std::unordered_map<std::string, const ModuleMap*> previous_modules;
  // The modules recorded by their resolved paths: index in map.modules.
  std::unordered_map<std::string, size_t> module_index;
};
Recorder g_recorder;

const MapName& Spelling(const STUB& stub) {
  std::vector<MapName>& spellings = g_recorder.spellings;
  std::vector<uint16_t>& spelling_of = g_recorder.spelling_of;
  const auto at = static_cast<size_t>(std::max<int32_t>(stub.command.first, 0));
  if (at >= spelling_of.size()) {
    // Room for every record stored so far at once: stubs are met in any order.
    spelling_of.resize(std::max({at + 1, 2 * spelling_of.size(), size_t{1} + ST_RECORDS()}));
  }
  uint16_t& known = spelling_of[at];
  if (known == 0) {
    Text132 room;
    spellings.push_back(
        g_recorder.book.Add(NameSpellingIn(stub.command, stub.name, *g_recorder.settings, room)));
    static_assert(kMaxStoredLines < UINT16_MAX);
    known = static_cast<uint16_t>(spellings.size());
  }
  return spellings[static_cast<size_t>(known) - 1];
}

// The document of `origin` as a name, shared with the runs before while they
// come from the same one.
const MapName& Document(LineOrigin& origin) {
  if (g_recorder.document.str() != origin.file) {
    g_recorder.document = std::move(origin.file);
    g_recorder.document_lines = FT_FILE_LINES{};  // another document's, if any
  }
  return g_recorder.document;
}

int32_t Expansion() {
  return g_recorder.open.empty() ? -1 : g_recorder.open.back();
}

// A copied command segment of `stub`: its own command line, or the command
// of one of its slot records, the last of which is the END line.
MadeRole RoleOf(ST_SEGMENT seg, const STUB& stub) {
  if (seg.first == stub.command.first) return MadeRole::kOpens;
  const SLOT* last = stub.slots;
  while (last != nullptr && last->next != nullptr) last = last->next;
  return last != nullptr && seg.first == last->command.first ? MadeRole::kCloses : MadeRole::kSlot;
}

// The runs of one segment of `module` as they are found: where its first
// record goes and what its runs carry, and the id of the line added last.
struct SegmentRuns {
  ModuleMap& module;
  int64_t first_line;    // the module line of the segment's first record
  int32_t first_record;  // that record
  int32_t shift;
  const MapName& spelling;
  int32_t expansion;
  int32_t previous_id = -1;
};

// Adds records first..last of a segment, of line ids first_id and last_id.
// Line ids rise with the records (the scan stores lines in the order it
// reads them), so that records whose ids span as many lines as they are
// records are consecutive lines: only the ends of such a stretch are read,
// and a stretch with a gap is halved until its parts have none.
void AddRecords(SegmentRuns& runs, int32_t first, int32_t first_id, int32_t last, int32_t last_id) {
  if (last_id - first_id != last - first) {
    const int32_t middle = first + (last - first) / 2;
    AddRecords(runs, first, first_id, middle, ST_READ_LINE_ID(middle));
    AddRecords(runs, middle + 1, ST_READ_LINE_ID(middle + 1), last, last_id);
    return;
  }
  std::vector<MapRun>& module_runs = runs.module.runs;
  const int64_t count = last - first + 1;
  if (first_id == runs.previous_id + 1 && !module_runs.empty()) {
    module_runs.back().count += count;
  } else {
    // The document is looked up only when the line is not the last one's.
    FT_FILE_LINES& lines = g_recorder.document_lines;
    if (!lines.Holds(first_id)) {
      lines = FT_FILE_LINES_OF(first_id);
      if (g_recorder.document.str() != lines.file) g_recorder.document = MapName(lines.file);
    }
    module_runs.push_back(MapRun{runs.first_line + (first - runs.first_record), count,
                                 g_recorder.document, lines.LineNumber(first_id), runs.shift,
                                 runs.spelling, runs.expansion});
  }
  runs.previous_id = last_id;
}

// A module's record, in the order written. A later main stub that writes the
// same file replaces the earlier one's module, and so its record.
void AddModuleRecord(ModuleMap module) {
  std::vector<ModuleMap>& modules = g_recorder.map.modules;
  const auto [at, added] =
      g_recorder.module_index.emplace(ResolvedPath(module.module), modules.size());
  if (added) {
    modules.push_back(std::move(module));
  } else {
    modules[at->second] = std::move(module);
  }
}

}  // namespace

MapName::MapName(std::string_view text) {
  if (text.empty()) return;
  assert(text.size() <= UINT32_MAX);
  const auto size = static_cast<uint32_t>(text.size());
  std::shared_ptr<char[]> made = std::make_shared_for_overwrite<char[]>(sizeof size + size);
  std::memcpy(made.get(), &size, sizeof size);
  std::memcpy(made.get() + sizeof size, text.data(), size);
  text_ = std::move(made);
}

MapName MapNameBook::Add(std::string_view text) {
  constexpr size_t kHeader = sizeof(uint32_t);
  // A long text goes on its own, so that a block is never mostly unused.
  if (text.empty() || kHeader + text.size() > kBlockBytes / 8) return MapName(text);
  if (block_ == nullptr || used_ + kHeader + text.size() > kBlockBytes) {
    block_ = std::make_shared_for_overwrite<char[]>(kBlockBytes);
    used_ = 0;
  }
  char* at = block_.get() + used_;
  const auto size = static_cast<uint32_t>(text.size());
  std::memcpy(at, &size, kHeader);
  std::memcpy(at + kHeader, text.data(), size);
  used_ += kHeader + size;
  return MapName(std::shared_ptr<const char[]>(block_, at));
}

void SetMapRecording(bool on, const SETTINGS* settings) {
  g_recorder = Recorder{};
  g_recorder.on = on && settings != nullptr;
  g_recorder.settings = settings;
}

bool MapRecording() {
  return g_recorder.on;
}

void MapBeginModule() {
  g_recorder.module = ModuleMap{};
  g_recorder.open.clear();
}

void MapSegment(ST_SEGMENT seg, bool command, int64_t first_line, int32_t shift, const STUB& stub) {
  if (!g_recorder.on || seg.first <= 0 || seg.first > seg.last) return;
  ModuleMap& module = g_recorder.module;
  if (command) {
    LineOrigin origin = OriginOfSegment(seg);
    module.made.push_back(MadeRun{first_line, ST_NUMBER_OF_LINES(seg), g_recorder.command_kind,
                                  Document(origin), origin.line, Spelling(stub), Expansion(),
                                  RoleOf(seg, stub)});
    return;
  }
  // A segment holds the stub's lines in document order; a bracketed line
  // that was not stored leaves a gap, which starts a new run.
  SegmentRuns runs{module, first_line, seg.first, shift, Spelling(stub), Expansion()};
  int32_t first_id = 0;
  int32_t last_id = 0;
  ST_GET_LINE_ID_RANGE(seg, first_id, last_id);
  AddRecords(runs, seg.first, first_id, seg.last, last_id);
#ifndef NDEBUG
  std::vector<int32_t> ids;
  ST_READ_LINE_IDS(seg, ids);
  assert(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end());
#endif
}

void MapLineNumber(int64_t line, const STUB& stub) {
  if (!g_recorder.on) return;
  LineOrigin origin = OriginOfSegment(stub.command);
  g_recorder.module.made.push_back(MadeRun{line, 1, g_recorder.line_number_kind, Document(origin),
                                           origin.line, Spelling(stub), Expansion()});
}

void MapEnterStub() {
  if (!g_recorder.on) return;
  std::vector<int32_t>& around = g_recorder.module.around;
  around.push_back(g_recorder.open.empty() ? -1 : g_recorder.open.back());
  g_recorder.open.push_back(static_cast<int32_t>(around.size()) - 1);
}

void MapLeaveStub() {
  if (g_recorder.on && !g_recorder.open.empty()) g_recorder.open.pop_back();
}

void MapLineDirective(int64_t line, const LINE_RECORD& target, const STUB& stub) {
  if (!g_recorder.on) return;
  LineOrigin origin = OriginOfLine(target);
  g_recorder.module.made.push_back(
      MadeRun{line, 1, g_recorder.line_number_kind, Document(origin), origin.line, Spelling(stub)});
}

void MapEndModule(std::string_view path, int64_t lines) {
  if (!g_recorder.on) return;
  g_recorder.module.module = path;
  g_recorder.module.lines = lines;
  g_recorder.module.written = FT_MODULE_DIGEST();
  AddModuleRecord(std::move(g_recorder.module));
  g_recorder.module = ModuleMap{};
}

void MapDocuments() {
  if (!g_recorder.on) return;
  g_recorder.map.documents.clear();
  for (SOURCE_DIGEST& source : FT_SOURCE_DIGESTS()) {
    g_recorder.map.documents.push_back(MapDocument{std::move(source.file), source.digest});
  }
}

const SourceMap& RecordedMap() {
  return g_recorder.map;
}

SourceMap TakeRecordedMap() {
  SourceMap map = std::move(g_recorder.map);
  g_recorder.map = SourceMap{};
  g_recorder.module_index.clear();
  return map;
}

void SetPreviousMap(const SourceMap& previous) {
  g_recorder.previous_modules.clear();
  for (const ModuleMap& module : previous.modules) {
    if (module.written) g_recorder.previous_modules[module.module] = &module;
  }
}

const ModuleMap* PreviousModule(std::string_view path) {
  const auto at = g_recorder.previous_modules.find(std::string(path));
  return at == g_recorder.previous_modules.end() ? nullptr : at->second;
}

const std::string& SettingsOf(const SourceMap& map, const ModuleMap& module) {
  return module.settings.empty() ? map.settings : module.settings;
}

void CarryOtherSettings(const SourceMap& previous, const std::string& settings_file,
                        bool (*same)(std::string_view, std::string_view), SourceMap& map) {
  const size_t own_modules = map.modules.size();
  for (const ModuleMap& module : previous.modules) {
    const std::string& settings = SettingsOf(previous, module);
    if (settings.empty() || same(settings, settings_file)) continue;
    const auto written = [&](const ModuleMap& m) { return same(m.module, module.module); };
    const auto own_end = map.modules.begin() + static_cast<std::ptrdiff_t>(own_modules);
    if (std::any_of(map.modules.begin(), own_end, written)) continue;
    map.modules.push_back(module);
    map.modules.back().settings = settings;
  }
  if (map.modules.size() == own_modules) return;
  for (const MapDocument& document : previous.documents) {
    const auto read = [&](const MapDocument& d) { return d.document == document.document; };
    if (std::none_of(map.documents.begin(), map.documents.end(), read)) {
      map.documents.push_back(document);
    }
  }
}

void MapKeepModule(const ModuleMap& previous) {
  if (!g_recorder.on) return;
  ModuleMap kept = previous;
  kept.settings.clear();  // this run's module now
  AddModuleRecord(std::move(kept));
  g_recorder.module = ModuleMap{};
}

const ModuleMap* FindModule(const SourceMap& map, std::string_view module) {
  for (const ModuleMap& m : map.modules) {
    if (m.module == module) return &m;
  }
  std::error_code ignored;
  const auto wanted = std::filesystem::weakly_canonical(std::string(module), ignored);
  for (const ModuleMap& m : map.modules) {
    if (std::filesystem::weakly_canonical(m.module, ignored) == wanted) return &m;
  }
  return nullptr;
}

MapLookup LookUpLine(const ModuleMap& module, int64_t line) {
  MapLookup found;
  for (const MapRun& r : module.runs) {
    if (line >= r.line && line < r.line + r.count) found.run = &r;
  }
  for (const MadeRun& m : module.made) {
    if (line >= m.line && line < m.line + m.count) found.made = &m;
  }
  return found;
}

}  // namespace nork
