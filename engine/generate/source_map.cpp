// The source map file, NORK_MAP.JSON, version 1: one JSON object, written by
// NORK_2 --map in the current directory and replaced at each run that writes
// modules.
//
//   {
//     "format": "NORK_MAP",
//     "version": 1,
//     "settings": "NORK.INI",       the settings file of the run, as named
//     "line_directives": "named",   how the run wrote its modules (--line-directives,
//     "keep_tabs": true,            --keep-tabs); each left out when not given
//     "modules": [
//       {
//         "module": "fib.c",        the module's path as the run wrote it
//         "lines": 32,              its number of lines
//         "settings": "OTHER.INI",  only for a module that a run with another
//                                   settings file wrote (kept from an earlier map)
//         "size": 590,              its number of bytes as written
//         "hash": "5ad2b0b1c3e4f0a7",  the 64-bit FNV-1a hash of those bytes
//         "runs": [                 module lines taken from consecutive document lines
//           {"line": 3, "count": 2, "document": "fibonacci.txt",
//            "document_line": 19, "shift": 0, "stub": "Program"}
//         ],
//         "made": [                 module lines the engine made itself
//           {"line": 1, "count": 1, "kind": "command", "document": "fibonacci.txt",
//            "document_line": 17, "stub": "Program"}
//         ]
//       }
//     ],
//     "documents": [               the documents the run read
//       {"document": "fibonacci.txt", "size": 2210, "hash": "0c1f9e7d2b4a6c58"}
//     ],
//     "no_longer_produced": [       modules an earlier run wrote that no main
//       {"module": "old.c", "lines": 12}    stub produces any more, still on disk
//     ],
//     "rules": "nork.d",            the make rules and stamp of --deps
//     "stamp": ".nork.stamp"
//   }
//
// Runs with different settings files in one directory share the map: a run
// keeps the modules of the others, marked with their settings file, and
// replaces its own. Module and document paths are as the run named them, from the directory it
// ran in, which holds the map. "size" and "hash" tell a tool whether a module
// on disk is still what the run wrote, and a document what the run read;
// they are left out where the run kept no digest, as is "documents". Hashes
// are 16 lower-case hexadecimal digits. The last three members are left out
// when they are empty.
//
// Module lines line..line+count-1 of a run are document lines
// document_line..document_line+count-1; "shift" is the number of columns the
// run's lines were moved to the right in the module (negative: to the left),
// so that a column c of the module is column c - shift of the document.
// "kind" is "command" for a command line copied into the module (COMMENT ON)
// and "linenumber" for a line-number comment (LINENUMBER), whose document
// place is the command line, or for a line directive, whose document place
// is the line it leads to. Lines are counted from 1; both lists are in
// module order; "stub" is the stub's name as its command line spells it.
// Readers ignore members they do not know; a new version number means a
// change that old readers cannot read.
#include "engine/generate/source_map.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "engine/scan/name_spelling.h"
#include "engine/text/line_origin.h"
#include "engine/text/replacing_file.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/utf8_text.h"

namespace nork {
namespace {

struct Recorder {
  bool on = false;
  const SETTINGS* settings = nullptr;
  SourceMap map;
  ModuleMap module;
  std::vector<int32_t> open;  // the expansions begun and not ended, innermost last
  std::unordered_map<const STUB*, std::string> spellings;
  std::unordered_map<std::string, const ModuleMap*> previous_modules;
  // The modules recorded by their resolved paths: index in map.modules.
  std::unordered_map<std::string, size_t> module_index;
};
Recorder g_recorder;

const std::string& Spelling(const STUB& stub) {
  auto [place, fresh] = g_recorder.spellings.try_emplace(&stub);
  if (fresh) place->second = NameSpelling(stub.command, stub.name, *g_recorder.settings);
  return place->second;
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

// ---- writing

// Appends `text` as a JSON string literal. Control characters, '"' and '\'
// are escaped; with `utf8_only` so is every byte that begins no UTF-8
// character, as \u00XX of its Latin-1 reading, so that the output is UTF-8
// whatever the text's encoding.
void AppendJsonString(std::string& out, std::string_view text, bool utf8_only = false) {
  out += '"';
  size_t plain = 0;  // start of the characters not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u >= 0x80 && utf8_only) {
      if (const size_t length = Utf8CharacterLength(text, i); length > 0) {
        i += length - 1;
        continue;
      }
    } else if (u >= 0x20 && u != '"' && u != '\\') {
      continue;
    }
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (u < 0x20 || u >= 0x80) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += '\\';
      out += text[i];
    }
  }
  out.append(text, plain);
  out += '"';
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text, true);
  return out;
}

namespace {

// Appends "name": value and, unless last, ", ". Member names are the
// format's own and need no escapes.
void Key(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += "\": ";
}

void Member(std::string& out, std::string_view name, std::string_view value, bool last = false) {
  Key(out, name);
  AppendJsonString(out, value);
  if (!last) out += ", ";
}

void Member(std::string& out, std::string_view name, int64_t value, bool last = false) {
  Key(out, name);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
  if (!last) out += ", ";
}

void AppendRun(std::string& out, const MapRun& r) {
  out += '{';
  Member(out, "line", r.line);
  Member(out, "count", r.count);
  Member(out, "document", r.document);
  Member(out, "document_line", r.document_line);
  Member(out, "shift", r.shift);
  Member(out, "stub", r.stub, true);
  out += '}';
}

void AppendMade(std::string& out, const MadeRun& m) {
  out += '{';
  Member(out, "line", m.line);
  Member(out, "count", m.count);
  Member(out, "kind", m.kind);
  Member(out, "document", m.document);
  Member(out, "document_line", m.document_line);
  Member(out, "stub", m.stub, true);
  out += '}';
}

void AppendDigest(std::string& out, const ContentDigest& digest, std::string_view separator) {
  Member(out, "size", digest.size, true);
  out += separator;
  Member(out, "hash", HashText(digest.hash), true);
}

void AppendDocument(std::string& out, const MapDocument& d) {
  out += '{';
  Member(out, "document", d.document);
  AppendDigest(out, d.read, ", ");
  out += '}';
}

// A list of one-line items, each on a line of its own at `indent`.
template <typename T, typename F>
void AppendList(std::string& out, const std::vector<T>& items, F append_item,
                std::string_view indent = "      ") {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (size_t i = 0; i < items.size(); ++i) {
    out += indent;
    out += "  ";
    append_item(out, items[i]);
    out += i + 1 < items.size() ? ",\n" : "\n";
  }
  out += indent;
  out += ']';
}

// ---- reading: the JSON that the writer produces, and any JSON of that shape.

struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  // An object's members: keys[i] names member_values[i]. (Two vectors, since
  // a pair holding a Value cannot be declared inside Value itself.)
  std::vector<std::string> keys;
  std::vector<Value> member_values;

  const Value* Get(std::string_view name) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == name) return &member_values[i];
    }
    return nullptr;
  }
};

// A JSON parser that takes at most kMaxSourceMapMemory for the values it
// builds (each counted at twice its size, for the slack of the lists that
// hold it) and nests at most kMaxDepth deep.
class Parser {
 public:
  static constexpr int kMaxDepth = 64;

  // An outline parse leaves out the lines of each module ("runs", "made"):
  // they are passed over, not built.
  Parser(std::string_view text, bool outline) : text_(text), outline_(outline) {}

  bool Parse(Value& value) {
    if (!ParseValue(value, 0)) return false;
    Skip();
    return pos_ == text_.size();
  }
  // Why Parse failed when it was not the text's form.
  bool OverBudget() const { return budget_ < 0; }
  bool TooDeep() const { return too_deep_; }

 private:
  bool Charge(size_t bytes) {
    budget_ -= static_cast<int64_t>(bytes);
    return budget_ >= 0;
  }

  void Skip() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return;
      ++pos_;
    }
  }
  bool Take(char c) {
    Skip();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool ParseString(std::string& out) {
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      // The plain characters up to the next quote or escape, in one piece.
      size_t end = pos_;
      while (end < text_.size() && text_[end] != '"' && text_[end] != '\\') ++end;
      out.append(text_.data() + pos_, end - pos_);
      pos_ = end;
      if (pos_ == text_.size()) return false;
      const char c = text_[pos_++];
      if (c == '"') return Charge(out.size());
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      if (e == 'u') {
        if (pos_ + 4 > text_.size()) return false;
        const unsigned long code =
            std::strtoul(std::string(text_.substr(pos_, 4)).c_str(), nullptr, 16);
        pos_ += 4;
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xc0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
          out += static_cast<char>(0xe0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
          out += static_cast<char>(0x80 | (code & 0x3f));
        }
        continue;
      }
      const char* from = "\"\\/bfnrt";
      const char* to = "\"\\/\b\f\n\r\t";
      const char* at = std::strchr(from, e);
      if (at == nullptr || e == '\0') return false;
      out += to[at - from];
    }
    return false;
  }
  bool ParseValue(Value& value, int depth) {
    if (depth > kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    if (!Charge(2 * sizeof(Value))) return false;
    Skip();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') {
      value.kind = Value::kString;
      return ParseString(value.text);
    }
    if (c == '{') {
      ++pos_;
      value.kind = Value::kObject;
      if (Take('}')) return true;
      do {
        std::string key;
        Value member;
        if (!ParseString(key) || !Take(':')) return false;
        if (outline_ && depth == 2 && (key == "runs" || key == "made")) {
          if (!PassOver(depth + 1)) return false;
          continue;
        }
        if (!ParseValue(member, depth + 1)) return false;
        value.keys.push_back(std::move(key));
        value.member_values.push_back(std::move(member));
      } while (Take(','));
      return Take('}');
    }
    if (c == '[') {
      ++pos_;
      value.kind = Value::kArray;
      if (Take(']')) return true;
      do {
        Value item;
        if (!ParseValue(item, depth + 1)) return false;
        value.items.push_back(std::move(item));
      } while (Take(','));
      return Take(']');
    }
    if (Word("true")) {
      value.kind = Value::kBool;
      value.number = 1;
      return true;
    }
    if (Word("false")) {
      value.kind = Value::kBool;
      return true;
    }
    if (Word("null")) return true;
    const char* start = text_.data() + pos_;
    const auto [end, error] = std::from_chars(start, text_.data() + text_.size(), value.number);
    if (error != std::errc() && error != std::errc::result_out_of_range) return false;
    pos_ += static_cast<size_t>(end - start);
    value.kind = Value::kNumber;
    return true;
  }
  // A value passed over: checked for its form, nothing built.
  bool PassOver(int depth) {
    if (depth > kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    Skip();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') return PassOverString();
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      if (Take(close)) return true;
      do {
        if (c == '{' && (!PassOverString() || !Take(':'))) return false;
        if (!PassOver(depth + 1)) return false;
      } while (Take(','));
      return Take(close);
    }
    Value scalar;
    return ParseValue(scalar, depth);
  }
  bool PassOverString() {
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\\') ++pos_;
    }
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int64_t budget_ = kMaxSourceMapMemory;
  bool too_deep_ = false;
  bool outline_ = false;
};

std::string StringOf(const Value& object, std::string_view name) {
  const Value* v = object.Get(name);
  return v != nullptr && v->kind == Value::kString ? v->text : std::string();
}

// A member's number; 0 when it is missing, not a number, or beyond what a
// line number or count can be (so that no conversion overflows).
int64_t NumberOf(const Value& object, std::string_view name) {
  constexpr double kLargest = 1e15;
  const Value* v = object.Get(name);
  if (v == nullptr || v->kind != Value::kNumber) return 0;
  if (!(v->number >= -kLargest && v->number <= kLargest)) return 0;
  return static_cast<int64_t>(v->number);
}

const std::vector<Value>& ItemsOf(const Value& object, std::string_view name) {
  static const std::vector<Value> kNone;
  const Value* v = object.Get(name);
  return v != nullptr && v->kind == Value::kArray ? v->items : kNone;
}

// "size" and "hash" of an object; nullopt unless both are there and sound.
std::optional<ContentDigest> DigestOf(const Value& object) {
  const Value* size = object.Get("size");
  const std::optional<uint64_t> hash = ParseHashText(StringOf(object, "hash"));
  if (size == nullptr || size->kind != Value::kNumber || !hash) return std::nullopt;
  const int64_t bytes = NumberOf(object, "size");
  if (bytes < 0 || static_cast<double>(bytes) != size->number) return std::nullopt;
  return ContentDigest{bytes, *hash};
}

ModuleMap ModuleFromJson(const Value& m) {
  ModuleMap module;
  module.module = StringOf(m, "module");
  module.lines = NumberOf(m, "lines");
  module.settings = StringOf(m, "settings");
  module.written = DigestOf(m);
  for (const Value& r : ItemsOf(m, "runs")) {
    module.runs.push_back(MapRun{NumberOf(r, "line"), NumberOf(r, "count"), StringOf(r, "document"),
                                 static_cast<int32_t>(NumberOf(r, "document_line")),
                                 static_cast<int32_t>(NumberOf(r, "shift")), StringOf(r, "stub")});
  }
  for (const Value& r : ItemsOf(m, "made")) {
    module.made.push_back(MadeRun{
        NumberOf(r, "line"), NumberOf(r, "count"), StringOf(r, "kind"), StringOf(r, "document"),
        static_cast<int32_t>(NumberOf(r, "document_line")), StringOf(r, "stub")});
  }
  return module;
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
    const LineOrigin origin = OriginOfSegment(seg);
    module.made.push_back(MadeRun{first_line, ST_NUMBER_OF_LINES(seg), std::string(kMadeCommand),
                                  origin.file, origin.line, Spelling(stub), Expansion(),
                                  RoleOf(seg, stub)});
    return;
  }
  // A segment holds the stub's lines in document order; a bracketed line
  // that was not stored leaves a gap, which starts a new run.
  LINE_RECORD line{};
  int32_t previous_id = -1;
  for (int32_t k = seg.first; k <= seg.last; ++k) {
    ST_READ_LN(k, line);
    const int64_t module_line = first_line + (k - seg.first);
    if (line.line_id == previous_id + 1 && !module.runs.empty()) {
      ++module.runs.back().count;
    } else {
      const LineOrigin origin = OriginOfLine(line);
      module.runs.push_back(
          MapRun{module_line, 1, origin.file, origin.line, shift, Spelling(stub), Expansion()});
    }
    previous_id = line.line_id;
  }
}

void MapLineNumber(int64_t line, const STUB& stub) {
  if (!g_recorder.on) return;
  const LineOrigin origin = OriginOfSegment(stub.command);
  g_recorder.module.made.push_back(MadeRun{line, 1, std::string(kMadeLineNumber), origin.file,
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
  const LineOrigin origin = OriginOfLine(target);
  g_recorder.module.made.push_back(
      MadeRun{line, 1, std::string(kMadeLineNumber), origin.file, origin.line, Spelling(stub)});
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

std::string SourceMapJson(const SourceMap& map) {
  std::string out = "{\n  ";
  Member(out, "format", "NORK_MAP", true);
  out += ",\n  ";
  Member(out, "version", map.version, true);
  if (!map.settings.empty()) {
    out += ",\n  ";
    Member(out, "settings", map.settings, true);
  }
  if (!map.line_directives.empty()) {
    out += ",\n  ";
    Member(out, "line_directives", map.line_directives, true);
  }
  if (map.keep_tabs) out += ",\n  \"keep_tabs\": true";
  out += ",\n  \"modules\": [";
  for (size_t i = 0; i < map.modules.size(); ++i) {
    const ModuleMap& m = map.modules[i];
    out += i == 0 ? "\n    {\n      " : ",\n    {\n      ";
    Member(out, "module", m.module, true);
    out += ",\n      ";
    Member(out, "lines", m.lines, true);
    if (!m.settings.empty()) {
      out += ",\n      ";
      Member(out, "settings", m.settings, true);
    }
    if (m.written) {
      out += ",\n      ";
      AppendDigest(out, *m.written, ",\n      ");
    }
    out += ",\n      \"runs\": ";
    AppendList(out, m.runs, AppendRun);
    out += ",\n      \"made\": ";
    AppendList(out, m.made, AppendMade);
    out += "\n    }";
  }
  out += map.modules.empty() ? "]" : "\n  ]";
  if (!map.documents.empty()) {
    out += ",\n  \"documents\": ";
    AppendList(out, map.documents, AppendDocument, "  ");
  }
  if (!map.left.empty()) {
    out += ",\n  \"no_longer_produced\": [";
    for (size_t i = 0; i < map.left.size(); ++i) {
      out += i == 0 ? "\n    {" : ",\n    {";
      Member(out, "module", map.left[i].module);
      Member(out, "lines", map.left[i].lines, true);
      out += '}';
    }
    out += "\n  ]";
  }
  for (const auto& [name, value] : {std::pair{"rules", &map.rules}, {"stamp", &map.stamp}}) {
    if (value->empty()) continue;
    out += ",\n  ";
    Member(out, name, *value, true);
  }
  out += "\n}\n";
  return out;
}

bool WriteSourceMap(const std::string& file, const SourceMap& map, std::string& error) {
  const int code = ReplaceWholeFile(file, SourceMapJson(map));
  if (code != 0) error = std::strerror(code);
  return code == 0;
}

std::optional<SourceMap> ReadSourceMap(const std::string& file, std::string& error, bool outline) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  const std::string too_large =
      "larger than a source map may be (" + std::to_string(kMaxSourceMapBytes >> 20) + " MiB)";
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (static_cast<int64_t>(text.size() + n) > kMaxSourceMapBytes) {
      std::fclose(f);
      error = too_large;
      return std::nullopt;
    }
    text.append(buffer, n);
  }
  const int read_error = std::ferror(f) != 0 ? errno : 0;
  std::fclose(f);
  if (read_error != 0) {
    error = std::strerror(read_error);
    return std::nullopt;
  }
  Value root;
  Parser parser(text, outline);
  const bool parsed = parser.Parse(root);
  if (parser.OverBudget()) {
    error = "takes more memory than a source map may (" +
            std::to_string(kMaxSourceMapMemory >> 20) + " MiB)";
    return std::nullopt;
  }
  if (parser.TooDeep()) {
    error = "not a source map (nested more than " + std::to_string(Parser::kMaxDepth) + " deep)";
    return std::nullopt;
  }
  if (!parsed || root.kind != Value::kObject || StringOf(root, "format") != "NORK_MAP") {
    error = "not a source map";
    return std::nullopt;
  }
  SourceMap map;
  map.version = static_cast<int>(NumberOf(root, "version"));
  if (map.version != kSourceMapVersion) {
    error = "source map version " + std::to_string(map.version) + " (this program reads " +
            std::to_string(kSourceMapVersion) + ")";
    return std::nullopt;
  }
  map.settings = StringOf(root, "settings");
  map.line_directives = StringOf(root, "line_directives");
  const Value* keep_tabs = root.Get("keep_tabs");
  map.keep_tabs = keep_tabs != nullptr && keep_tabs->kind == Value::kBool && keep_tabs->number != 0;
  for (const Value& m : ItemsOf(root, "modules")) map.modules.push_back(ModuleFromJson(m));
  for (const Value& d : ItemsOf(root, "documents")) {
    const std::optional<ContentDigest> read = DigestOf(d);
    if (read) map.documents.push_back(MapDocument{StringOf(d, "document"), *read});
  }
  for (const Value& m : ItemsOf(root, "no_longer_produced")) {
    map.left.push_back(LeftModule{StringOf(m, "module"), NumberOf(m, "lines")});
  }
  map.rules = StringOf(root, "rules");
  map.stamp = StringOf(root, "stamp");
  return map;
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
