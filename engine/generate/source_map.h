// The source map: where each line of each module written by a run came from.
// Generation records it while it expands the modules; NORK_2 --map writes it
// to NORK_MAP.JSON, and nork locate and nork filter read it back. The file
// and its format are source_map_file.*.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan/stub_tables.h"
#include "settings/content_digest.h"
#include "settings/settings.h"

namespace nork {

inline constexpr int kSourceMapVersion = 1;
inline constexpr std::string_view kSourceMapFile = "NORK_MAP.JSON";

// A name that many runs of a map carry: a document's path, a stub's spelling,
// the kind of a made line. Copies share the text, which never changes, so
// that a run costs no text of its own to record, copy or drop; a name reads
// as the text it holds. A name made from its text takes one allocation for
// the text and its count of holders; names put in a MapNameBook take none of
// their own.
class MapName {
 public:
  MapName() = default;
  explicit MapName(std::string_view text);
  MapName(const std::string& text)
      : MapName(std::string_view(text)) {}                        // NOLINT: made from its text
  MapName(const char* text) : MapName(std::string_view(text)) {}  // NOLINT

  // The empty name's text too stands somewhere, so that it can be copied.
  std::string_view str() const {
    if (text_ == nullptr) return std::string_view("");
    uint32_t size = 0;
    std::memcpy(&size, text_.get(), sizeof size);
    return {text_.get() + sizeof size, size};
  }
  operator std::string_view() const { return str(); }  // NOLINT: a name reads as its text
  bool empty() const { return str().empty(); }
  // Whether the two share one text (and so are equal).
  bool Shares(const MapName& other) const { return text_ == other.text_; }

  friend bool operator==(const MapName& a, const MapName& b) {
    return a.Shares(b) || a.str() == b.str();
  }
  friend bool operator==(const MapName& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const MapName& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const MapName& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const MapName& name) {
    return out << name.str();
  }

 private:
  friend class MapNameBook;
  // The text's size (4 bytes, in the processor's order) and its bytes.
  explicit MapName(std::shared_ptr<const char[]> text) : text_(std::move(text)) {}
  std::shared_ptr<const char[]> text_;
};

// Room for the texts of many names in blocks that the names share: a name
// put here costs a copy of its text and no allocation of its own, and its
// block lives while any name holds it.
class MapNameBook {
 public:
  MapName Add(std::string_view text);

 private:
  static constexpr size_t kBlockBytes = 16 * 1024;
  std::shared_ptr<char[]> block_;
  size_t used_ = 0;
};

// Module lines line..line+count-1 are document lines
// document_line..document_line+count-1, each moved `shift` columns to the
// right (left when negative).
struct MapRun {
  int64_t line = 0;
  int64_t count = 0;
  MapName document;
  int32_t document_line = 0;
  int32_t shift = 0;
  MapName stub;  // the stub whose lines they are, as spelled
  // Recorded, not written to the file: the expansion of the stub in the
  // module that the lines belong to (see ModuleMap::around).
  int32_t expansion = -1;
};

inline constexpr std::string_view kMadeCommand = "command";  // a copied command line
// a line-number comment or line directive
inline constexpr std::string_view kMadeLineNumber = "linenumber";

// Where a copied command line stands in its stub: the stub's own command line
// that opens it, an open slot's command line, or the END line that closes it.
enum class MadeRole { kOpens, kSlot, kCloses };

// Module lines that the engine made itself; document and document_line name
// the command line they copy or stand for.
struct MadeRun {
  int64_t line = 0;
  int64_t count = 0;
  MapName kind;  // kMadeCommand or kMadeLineNumber
  MapName document;
  int32_t document_line = 0;
  MapName stub;
  // Recorded, not written to the file: as in MapRun, and the line's role.
  int32_t expansion = -1;
  MadeRole role = MadeRole::kOpens;
};

struct ModuleMap {
  std::string module;  // its path as written
  // The settings file of the run that wrote it, when that is not the map's
  // (a module another settings file's run wrote, kept in the map); "" else.
  std::string settings;
  int64_t lines = 0;
  std::optional<ContentDigest> written;  // of its bytes as the run wrote them
  std::vector<MapRun> runs;
  std::vector<MadeRun> made;
  // Recorded, not written to the file: the expansions of stubs in the module
  // in the order they began; around[e] is the expansion that expansion e
  // stands in (the one whose slot it fills), -1 for the main stub's.
  std::vector<int32_t> around;
};

// A document of the run and the digest of its bytes as the run read them.
struct MapDocument {
  std::string document;
  ContentDigest read;
};

// A module that an earlier run wrote and no main stub produces any more,
// while it is still on the disk.
struct LeftModule {
  std::string module;
  int64_t lines = 0;  // as that run wrote it
};

struct SourceMap {
  int version = kSourceMapVersion;
  std::string settings;  // the settings file of the run, as named; "" when not known
  // How the run wrote its modules, so that a tool expands them the same way:
  // "named" or "absolute" line directives ("" none), and kept leading tabs.
  std::string line_directives;
  bool keep_tabs = false;
  std::vector<ModuleMap> modules;
  std::vector<MapDocument> documents;
  std::vector<LeftModule> left;
  std::string rules;  // the make rules and the stamp of --deps; "" for none
  std::string stamp;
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
// A line directive at module line `line` that leads to the document line
// `target` (of `stub`).
void MapLineDirective(int64_t line, const LINE_RECORD& target, const STUB& stub);
// The expansion of a stub begins and ends; the lines between belong to it.
void MapEnterStub();
void MapLeaveStub();
// Keeps the module's record once the module is in place, with the digest of
// its bytes when the source file table kept one.
void MapEndModule(std::string_view path, int64_t lines);
// Records the documents the run read with a digest.
void MapDocuments();
// The modules recorded since recording was switched on.
const SourceMap& RecordedMap();
// The same, moved out of the recorder, which then holds none.
SourceMap TakeRecordedMap();

// The previous run's map, by which generation leaves alone a module edited
// by hand since that run; the caller keeps it until recording is switched
// off. Forgotten when recording is switched on or off.
void SetPreviousMap(const SourceMap& previous);
// The modules and documents of `previous` that runs with other settings files
// than `settings_file` recorded, carried into `map` (this run's), each module
// marked with its settings file; a module or document this run recorded
// itself is not carried. `same` tells whether two paths name one file.
void CarryOtherSettings(const SourceMap& previous, const std::string& settings_file,
                        bool (*same)(std::string_view, std::string_view), SourceMap& map);
// The settings file of the run that wrote `module` of `map`.
const std::string& SettingsOf(const SourceMap& map, const ModuleMap& module);
// The previous run's record of the module at `path`, when it has one with a
// digest of what that run wrote.
const ModuleMap* PreviousModule(std::string_view path);
// Carries the previous run's record of a module left as it was into this
// run's map, so that the next run still knows what was written.
void MapKeepModule(const ModuleMap& previous);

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
