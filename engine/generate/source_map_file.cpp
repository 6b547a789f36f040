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
//         "word_hash": "5ad2b0b1c3e4f0a7",  the word hash of those bytes
//                                   (settings/content_digest.h); maps of
//                                   earlier runs have "hash", their 64-bit
//                                   FNV-1a hash, instead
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
//       {"document": "fibonacci.txt", "size": 2210, "word_hash": "0c1f9e7d2b4a6c58"}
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
// ran in, which holds the map. "size" and the hash tell a tool whether a module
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
//
// Every string is UTF-8: a byte that begins no UTF-8 character is written as
// \u00XX, the character of its Latin-1 reading. A string that is not UTF-8
// (a path of Latin-1 bytes, say) therefore also gets a member of the same
// name with "_bytes" added that holds its exact bytes in hexadecimal, which a
// reader takes in place of the string: the Latin-1 name caf\xe9.c is written
// "module": "caf\u00e9.c", "module_bytes": "636166e92e63", comes back as it
// was and is never taken for the file whose name is the UTF-8 spelling.
// (Maps of earlier versions copied such names as they were; they are still
// read, see CarryBytes.)
// Readers ignore members they do not know; a new version number means a
// change that old readers cannot read.
#include "engine/generate/source_map_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/text/replacing_file.h"
#include "engine/text/utf8_text.h"
#include "platform/file_io.h"
#include "settings/text_writer.h"

namespace nork {
namespace {

// ---- writing
//
// The writer is this file's own rather than the JSON library's: on the map of
// a 28,000-line document (one module of 10,685 lines in 2,384 runs, 300 KB)
// it takes 0.04 ms where building the library's value and dumping it takes
// 2.1 ms (bench/map_bench.cpp, an optimised build), and it keeps a run to a
// line. NORK_2 writes the map at every run with --map.

constexpr char kHexDigits[] = "0123456789abcdef";

// The bytes that a JSON string holds as they are: printable ASCII but '"'
// and '\\'.
constexpr std::array<bool, 256> kPlainInJson = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// Appends `text` as a JSON string literal in UTF-8: control characters, '"'
// and '\' are escaped, and so is every byte that begins no UTF-8 character,
// as \u00XX of its Latin-1 reading. False when there was such a byte.
bool AppendJsonString(std::string& out, std::string_view text) {
  // Most names are printable ASCII throughout, which goes as it is.
  size_t first = 0;
  while (first < text.size() && kPlainInJson[static_cast<unsigned char>(text[first])]) ++first;
  out += '"';
  if (first == text.size()) {
    out.append(text);
    out += '"';
    return true;
  }
  bool utf8 = true;
  size_t plain = 0;  // start of the characters not yet copied
  for (size_t i = first; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u >= 0x80) {
      if (const size_t length = Utf8CharacterLength(text, i); length > 0) {
        i += length - 1;
        continue;
      }
      utf8 = false;
    } else if (u >= 0x20 && u != '"' && u != '\\') {
      continue;
    }
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (u < 0x20 || u >= 0x80) {
      const char escape[] = {'\\', 'u', '0', '0', kHexDigits[u >> 4], kHexDigits[u & 0xf]};
      out.append(escape, sizeof escape);
    } else {
      out += '\\';
      out += text[i];
    }
  }
  out.append(text, plain);
  out += '"';
  return utf8;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

namespace {

// Appends "name": (member names are the format's own and need no escapes).
// Each Member appends "name": value and, unless last, ", ".
void Key(std::string& out, std::string_view name) {
  out += '"';
  out.append(name);
  out.append(std::string_view("\": "));
}

constexpr std::string_view kBytesSuffix = "_bytes";

// A string member, and after it "NAME_bytes" when the string is not UTF-8.
void Member(std::string& out, std::string_view name, std::string_view value, bool last = false) {
  Key(out, name);
  if (!AppendJsonString(out, value)) {
    out += ", \"";
    out += name;
    out += kBytesSuffix;
    out += "\": \"";
    for (const char c : value) {
      const auto u = static_cast<unsigned char>(c);
      out += kHexDigits[u >> 4];
      out += kHexDigits[u & 0xf];
    }
    out += '"';
  }
  if (!last) out.append(std::string_view(", "));
}

void Member(std::string& out, std::string_view name, int64_t value, bool last = false) {
  Key(out, name);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
  if (!last) out.append(std::string_view(", "));
}

// A string member whose value mostly repeats from one run to the next (the
// document, the kind): its text is made once for each new value and copied
// while the value repeats, which runs that share the name's text show at
// once. The values are the map's, which outlives the writing.
class RepeatedMember {
 public:
  explicit RepeatedMember(std::string_view name, bool last = false) : name_(name), last_(last) {}
  std::string_view Text(const MapName& value) {
    if (!made_ || !(value.Shares(value_) || value.str() == value_.str())) {
      value_ = value;
      text_.clear();
      Member(text_, name_, value.str(), last_);
      made_ = true;
    }
    return text_;
  }

 private:
  std::string_view name_;
  bool last_;
  bool made_ = false;
  MapName value_;
  std::string text_;
};

// The repeating members of a module's runs and made lines.
struct RunMembers {
  RepeatedMember kind{"kind"};
  RepeatedMember document{"document"};
  RepeatedMember stub{"stub", true};
};

// A run or made line is put together in room made for it (ItemBuffer), then
// cut to what it took: its pieces are copied, not appended one by one (the
// appends, not the bytes, were what writing a map cost).
template <size_t N>
char* Put(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The two digits of each number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The numbers of runs are mostly small: those below 100,000 are written
// here, two digits at a time from the last, inside the item's own code (four
// numbers an item).
[[gnu::always_inline]] inline char* Digits(char* at, int64_t value) {
  if (value < 0 || value >= 100'000) return std::to_chars(at, at + 20, value).ptr;
  auto rest = static_cast<uint32_t>(value);
  const size_t count = rest < 10 ? 1 : rest < 100 ? 2 : rest < 1000 ? 3 : rest < 10'000 ? 4 : 5;
  char* digit = at + count;
  for (; rest >= 100; rest /= 100) {
    digit -= 2;
    std::memcpy(digit, &kDigitPairs[2 * (rest % 100)], 2);
  }
  if (rest >= 10) {
    std::memcpy(digit - 2, &kDigitPairs[2 * rest], 2);
  } else {
    digit[-1] = static_cast<char>('0' + rest);
  }
  return at + count;
}

bool IsPlainInJson(std::string_view text) {
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen at a time: none below 0x20 or from 0x80 (negative as signed),
  // none a quote or a backslash.
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i special = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    if (_mm_movemask_epi8(special) != 0) return false;
  }
#endif
  for (; at < text.size(); ++at) {
    if (!kPlainInJson[static_cast<unsigned char>(text[at])]) return false;
  }
  return true;
}

// The stub's member, last of an item: a plain name as it is, any other
// through `repeated`; `room` is made for the name's bytes and 12 more.
char* PutStub(char* at, const MapName& stub, RepeatedMember& repeated) {
  if (!IsPlainInJson(stub.str())) return Put(at, repeated.Text(stub));
  at = Put(at, "\"stub\": \"");
  at = Put(at, stub.str());
  *at = '"';
  return at + 1;
}

// The items of a list are put together in a buffer on the stack and
// appended to the text a buffer's worth at a time, rather than each grown
// (and filled) in the text and cut back; an item too long for the buffer
// goes into the text itself.
class ItemBuffer {
 public:
  explicit ItemBuffer(std::string& out) : out_(out) {}
  ItemBuffer(const ItemBuffer&) = delete;
  ItemBuffer& operator=(const ItemBuffer&) = delete;
  ~ItemBuffer() { Flush(); }

  // Room for an item of at most `size` bytes; Keep takes it up to `end`.
  char* Room(size_t size) {
    if (size > sizeof bytes_ - used_) Flush();
    if (size <= sizeof bytes_) return bytes_ + used_;
    const size_t used = out_.size();
    out_.resize(used + size);
    in_text_ = true;
    return out_.data() + used;
  }
  void Keep(const char* end) {
    if (in_text_) {
      out_.resize(static_cast<size_t>(end - out_.data()));
      in_text_ = false;
    } else {
      used_ = static_cast<size_t>(end - bytes_);
    }
  }
  // The bytes of the text and the buffer.
  size_t size() const { return out_.size() + used_; }
  // Appends what the buffer holds to the text.
  void Flush() {
    out_.append(bytes_, used_);
    used_ = 0;
  }

 private:
  std::string& out_;
  char bytes_[8192];
  size_t used_ = 0;
  bool in_text_ = false;
};

// What a run or made line takes besides its names' texts: its keys,
// brackets and separators (under 80 bytes) and at most four numbers of at
// most 20 characters.
constexpr size_t kItemRoom = 160;

// Room for the stub's member: its text made with each byte escaped as six
// and the hexadecimal of its bytes beside it, or the plain name.
size_t StubRoom(const MapName& stub) {
  return 32 + 8 * stub.str().size();
}

void AppendRun(ItemBuffer& out, const MapRun& r, RunMembers& repeated, std::string_view end) {
  const std::string_view document = repeated.document.Text(r.document);
  char* at = out.Room(kItemRoom + document.size() + StubRoom(r.stub));
  at = Put(at, "        {\"line\": ");
  at = Digits(at, r.line);
  at = Put(at, ", \"count\": ");
  at = Digits(at, r.count);
  at = Put(at, ", ");
  at = Put(at, document);
  at = Put(at, "\"document_line\": ");
  at = Digits(at, r.document_line);
  at = Put(at, ", \"shift\": ");
  at = Digits(at, r.shift);
  at = Put(at, ", ");
  at = PutStub(at, r.stub, repeated.stub);
  out.Keep(Put(at, end));
}

void AppendMade(ItemBuffer& out, const MadeRun& m, RunMembers& repeated, std::string_view end) {
  const std::string_view kind = repeated.kind.Text(m.kind);
  const std::string_view document = repeated.document.Text(m.document);
  char* at = out.Room(kItemRoom + kind.size() + document.size() + StubRoom(m.stub));
  at = Put(at, "        {\"line\": ");
  at = Digits(at, m.line);
  at = Put(at, ", \"count\": ");
  at = Digits(at, m.count);
  at = Put(at, ", ");
  at = Put(at, kind);
  at = Put(at, document);
  at = Put(at, "\"document_line\": ");
  at = Digits(at, m.document_line);
  at = Put(at, ", ");
  at = PutStub(at, m.stub, repeated.stub);
  out.Keep(Put(at, end));
}

// Where the map's text goes while it is made: without a hand-on, it all
// stays in the text; with one, the text is handed on whenever it holds a
// piece of kMapPiece bytes (the hand-on keeps what it does not take), so that
// a long map is never held whole. A piece is the file writer's buffer, which
// passes whole ones on uncopied.
using MapHandOn = std::function<void(std::string&)>;
constexpr size_t kMapPiece = TextWriter::kBufferSize;

// A module's "runs" or "made": each item on a line of its own.
template <typename T, typename F>
void AppendItems(std::string& out, const std::vector<T>& items, F append_item,
                 const MapHandOn* hand_on) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  ItemBuffer buffer(out);
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    append_item(buffer, items[i], "},\n");
    if (hand_on != nullptr && buffer.size() >= kMapPiece) {
      buffer.Flush();
      (*hand_on)(out);
    }
  }
  append_item(buffer, items.back(), "}\n      ]");
}

void AppendDigest(std::string& out, const ContentDigest& digest, std::string_view separator) {
  Member(out, "size", digest.size, true);
  out += separator;
  Member(out, digest.kind == HashKind::kFnv1a ? "hash" : "word_hash", HashText(digest.hash), true);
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
                std::string_view indent) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (size_t i = 0; i < items.size(); ++i) {
    out += indent;
    out.append(std::string_view("  "));
    append_item(out, items[i]);
    out.append(i + 1 < items.size() ? std::string_view(",\n") : std::string_view("\n"));
  }
  out += indent;
  out += ']';
}

// About the size of the map's text: a run or made line takes some 110 bytes,
// so that the text is seldom moved while it grows.
size_t ExpectedSize(const SourceMap& map) {
  size_t items = 0;
  for (const ModuleMap& m : map.modules) items += m.runs.size() + m.made.size();
  return 1024 + 256 * (map.modules.size() + map.documents.size() + map.left.size()) + 128 * items;
}

// The map's text, appended to `out`.
void AppendSourceMap(std::string& out, const SourceMap& map, const MapHandOn* hand_on) {
  out += "{\n  ";
  RunMembers repeated;
  const auto append_run = [&repeated](ItemBuffer& o, const MapRun& r, std::string_view end) {
    AppendRun(o, r, repeated, end);
  };
  const auto append_made = [&repeated](ItemBuffer& o, const MadeRun& m, std::string_view end) {
    AppendMade(o, m, repeated, end);
  };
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
    AppendItems(out, m.runs, append_run, hand_on);
    out += ",\n      \"made\": ";
    AppendItems(out, m.made, append_made, hand_on);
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
}

}  // namespace

std::string SourceMapJson(const SourceMap& map) {
  std::string out;
  out.reserve(ExpectedSize(map));
  AppendSourceMap(out, map, nullptr);
  return out;
}

bool WriteSourceMap(const std::string& file, const SourceMap& map, std::string& error) {
  ReplacingFile replacing;
  ReplaceResult result{ReplaceResult::State::kFailed, 0};
  if (const int code = replacing.Open(file); code != 0) {
    result.error = code;
  } else {
    // A failed write shows at the commit. Whole pieces go; the rest of the
    // text stays for the next.
    const MapHandOn hand_on = [&replacing](std::string& text) {
      const size_t whole = text.size() - text.size() % kMapPiece;
      replacing.File().Write(std::string_view(text).substr(0, whole));
      text.erase(0, whole);
    };
    std::string text;
    text.reserve(std::min(ExpectedSize(map), kMapPiece + kMapPiece / 4));
    AppendSourceMap(text, map, &hand_on);
    replacing.File().Write(text);
    result = replacing.Commit();
  }
  if (!result.Done()) error = result.Why();
  return result.Done();
}

namespace {

// ---- reading: the JSON library's parser hands each value to MapReader, which
// builds the map from the members it knows as they come.

// What an object is in the map; for a list, what its objects are.
enum class Item : uint8_t { kOther, kRoot, kModule, kRun, kMade, kDocument, kLeft };

// The members the reader knows.
enum class Field : uint8_t {
  kNone,
  // strings that may come as "NAME_bytes" too
  kSettings,
  kLineDirectives,
  kRules,
  kStamp,
  kModule,
  kDocument,
  kStub,
  kKind,
  // the other strings
  kFormat,
  kHash,
  kWordHash,
  // numbers and the truth value
  kVersion,
  kLines,
  kSize,
  kLine,
  kCount,
  kDocumentLine,
  kShift,
  kKeepTabs,
  // lists
  kModules,
  kDocuments,
  kLeftList,
  kRuns,
  kMade,
};

struct KnownMember {
  std::string_view name;
  Field field;
};

constexpr KnownMember kRootMembers[] = {
    {"format", Field::kFormat},       {"version", Field::kVersion},
    {"settings", Field::kSettings},   {"line_directives", Field::kLineDirectives},
    {"keep_tabs", Field::kKeepTabs},  {"modules", Field::kModules},
    {"documents", Field::kDocuments}, {"no_longer_produced", Field::kLeftList},
    {"rules", Field::kRules},         {"stamp", Field::kStamp}};
constexpr KnownMember kModuleMembers[] = {
    {"module", Field::kModule}, {"lines", Field::kLines},       {"settings", Field::kSettings},
    {"size", Field::kSize},     {"hash", Field::kHash},         {"runs", Field::kRuns},
    {"made", Field::kMade},     {"word_hash", Field::kWordHash}};
constexpr KnownMember kRunMembers[] = {
    {"line", Field::kLine},         {"count", Field::kCount},
    {"document", Field::kDocument}, {"document_line", Field::kDocumentLine},
    {"shift", Field::kShift},       {"stub", Field::kStub}};
constexpr KnownMember kMadeMembers[] = {{"line", Field::kLine},
                                        {"count", Field::kCount},
                                        {"kind", Field::kKind},
                                        {"document", Field::kDocument},
                                        {"document_line", Field::kDocumentLine},
                                        {"stub", Field::kStub}};
constexpr KnownMember kDocumentMembers[] = {{"document", Field::kDocument},
                                            {"size", Field::kSize},
                                            {"hash", Field::kHash},
                                            {"word_hash", Field::kWordHash}};
constexpr KnownMember kLeftMembers[] = {{"module", Field::kModule}, {"lines", Field::kLines}};

std::span<const KnownMember> MembersOf(Item item) {
  switch (item) {
    case Item::kRoot:
      return kRootMembers;
    case Item::kModule:
      return kModuleMembers;
    case Item::kRun:
      return kRunMembers;
    case Item::kMade:
      return kMadeMembers;
    case Item::kDocument:
      return kDocumentMembers;
    case Item::kLeft:
      return kLeftMembers;
    case Item::kOther:
      break;
  }
  return {};
}

// The bytes that `hex` spells, two lower- or upper-case digits a byte;
// nullopt for any other text.
std::optional<std::string> HexBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes(hex.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned value = 0;
    const char* first = hex.data() + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, value, 16);
    if (error != std::errc() || end != first + 2) return std::nullopt;
    bytes[i] = static_cast<char>(value);
  }
  return bytes;
}

// The largest number a line, count or size is taken at; a larger one, or a
// number that is not whole where a size must be, counts as 0 (so that no
// conversion overflows).
constexpr int64_t kLargestNumber = 1'000'000'000'000'000;

// Maps that earlier versions wrote copied the bytes of names as they were,
// which is no JSON when a name is not UTF-8. Such a map is read with each
// byte that begins no UTF-8 character carried through the parser as a
// character of the private use area, U+10FF00 plus the byte, and the strings
// read get their bytes back. A character U+10FF80 to U+10FFFF of the text is
// carried byte by byte itself, so that every string comes back as it was.

// Whether the text is UTF-8 (checked in words while it is ASCII).
bool IsUtf8(std::string_view text) {
  size_t at = 0;
  for (uint64_t word = 0; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) < 0x80) continue;
    const size_t length = Utf8CharacterLength(text, at);
    if (length == 0) return false;
    at += length - 1;
  }
  return true;
}

// The four bytes from `at` spell a character U+10FF80 to U+10FFFF.
bool IsCarrier(std::string_view text, size_t at) {
  return at + 4 <= text.size() && text[at] == '\xf4' && text[at + 1] == '\x8f' &&
         (static_cast<unsigned char>(text[at + 2]) & 0xfe) == 0xbe;
}

std::string CarryBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t at = 0; at < text.size(); ++at) {
    const auto u = static_cast<unsigned char>(text[at]);
    if (u >= 0x80) {
      if (const size_t length = Utf8CharacterLength(text, at); length > 0 && !IsCarrier(text, at)) {
        out.append(text.substr(at, length));
        at += length - 1;
        continue;
      }
    }
    if (u < 0x80) {
      out += text[at];
    } else {
      // U+10FF00 + u in UTF-8: F4 8F, then BE or BF, then the byte's low six bits.
      const char carrier[] = {'\xf4', '\x8f', static_cast<char>(u < 0xc0 ? 0xbe : 0xbf),
                              static_cast<char>(0x80 | (u & 0x3f))};
      out.append(carrier, sizeof carrier);
    }
  }
  return out;
}

// A string read from a text of carried bytes, with its bytes back.
void DropCarriers(std::string& text) {
  size_t to = 0;
  for (size_t from = 0; from < text.size(); ++to) {
    if (IsCarrier(text, from)) {
      const auto third = static_cast<unsigned char>(text[from + 2]);
      const auto fourth = static_cast<unsigned char>(text[from + 3]);
      text[to] = static_cast<char>(0x80 | ((third & 1) << 6) | (fourth & 0x3f));
      from += 4;
    } else {
      text[to] = text[from++];
    }
  }
  text.resize(to);
}

// What a string of `size` bytes takes beyond its record: nothing while it fits
// in the string itself, else its bytes and the allocator's overhead.
constexpr size_t StringCharge(size_t size) {
  return size < 16 ? 0 : size + 16;
}

class MapReader {
 public:
  static constexpr size_t kMaxDepth = 64;

  // `carried`: the text carries bytes of names (see CarryBytes).
  MapReader(bool outline, bool carried) : outline_(outline), carried_(carried) {}

  // The library's SAX interface.
  bool null() { return Done(); }
  bool boolean(bool value) {
    if (field_ == Field::kKeepTabs) map_.keep_tabs = value;
    return Done();
  }
  bool number_integer(int64_t value) {
    const bool sound = value >= -kLargestNumber && value <= kLargestNumber;
    return Number(sound ? value : 0, sound);
  }
  bool number_unsigned(uint64_t value) {
    const bool sound = value <= static_cast<uint64_t>(kLargestNumber);
    return Number(sound ? static_cast<int64_t>(value) : 0, sound);
  }
  bool number_float(double value, const std::string&) {
    const bool sound = value >= -static_cast<double>(kLargestNumber) &&
                       value <= static_cast<double>(kLargestNumber);
    const int64_t whole = sound ? static_cast<int64_t>(value) : 0;
    return Number(whole, sound && static_cast<double>(whole) == value);
  }
  bool string(std::string& value);
  bool binary(nlohmann::json::binary_t&) { return Done(); }
  bool start_object(size_t);
  bool end_object();
  bool start_array(size_t);
  bool end_array() {
    frames_.pop_back();
    return Done();
  }
  bool key(std::string& name);
  bool parse_error(size_t, const std::string&, const nlohmann::json::exception&) { return false; }

  // After the parse: whether the text was a source map's, why not.
  bool IsMap() const { return root_object_ && format_ == "NORK_MAP"; }
  bool OverBudget() const { return budget_ < 0; }
  bool TooDeep() const { return too_deep_; }
  int Version() const { return version_; }
  SourceMap Take() { return std::move(map_); }

 private:
  // An open object or list.
  struct Frame {
    Item item = Item::kOther;
    bool list = false;
    uint32_t from_bytes = 0;      // the fields taken from "NAME_bytes": bit (1 << field)
    std::optional<int64_t> size;  // of a module or document
    std::optional<uint64_t> hash;
    HashKind kind = HashKind::kWord;
  };

  // A value has been taken; the next one in an object comes with its key.
  bool Done() {
    field_ = Field::kNone;
    bytes_ = false;
    return true;
  }
  bool Charge(size_t bytes) {
    budget_ -= static_cast<int64_t>(bytes);
    return budget_ >= 0;
  }
  bool Open(Item item, bool list) {
    if (frames_.size() >= kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    frames_.push_back(Frame{item, list, 0, std::nullopt, std::nullopt});
    return Done();
  }
  // The string of the object being read that field_ names, if any; a name
  // of a run or made line instead.
  std::string* Text();
  MapName* Name();
  // Puts `text` in `name`, shared with every earlier name of the same text.
  bool Share(MapName& name, std::string text);
  // "line", "count" or "document_line" of a run or made line.
  template <typename Lines>
  void SetLines(Lines& lines, int64_t value) const {
    if (field_ == Field::kLine) lines.line = value;
    if (field_ == Field::kCount) lines.count = value;
    if (field_ == Field::kDocumentLine) lines.document_line = static_cast<int32_t>(value);
  }
  bool Number(int64_t value, bool sound);

  bool outline_ = false;
  bool carried_ = false;
  SourceMap map_;
  std::string format_;
  int version_ = 0;
  bool root_object_ = false;
  std::vector<Frame> frames_;
  Field field_ = Field::kNone;
  bool bytes_ = false;  // the value of field_ is "NAME_bytes"
  int64_t budget_ = kMaxSourceMapMemory;
  bool too_deep_ = false;
  // The names read so far, by their texts (which the names hold), and the
  // last of each member.
  std::unordered_map<std::string_view, MapName> names_;
  std::array<MapName, static_cast<size_t>(Field::kKind) + 1> last_names_;
};

bool MapReader::key(std::string& name) {
  std::string_view wanted = name;
  bytes_ = wanted.ends_with(kBytesSuffix);
  if (bytes_) wanted.remove_suffix(kBytesSuffix.size());
  field_ = Field::kNone;
  for (const KnownMember& member : MembersOf(frames_.back().item)) {
    if (member.name == wanted) {
      field_ = member.field;
      break;
    }
  }
  if (bytes_ && field_ > Field::kKind) field_ = Field::kNone;
  if (outline_ && (field_ == Field::kRuns || field_ == Field::kMade)) field_ = Field::kNone;
  return true;
}

std::string* MapReader::Text() {
  // A value in a list has no field; its records may not be there.
  if (field_ == Field::kNone || frames_.empty() || frames_.back().list) return nullptr;
  switch (frames_.back().item) {
    case Item::kRoot:
      switch (field_) {
        case Field::kSettings:
          return &map_.settings;
        case Field::kLineDirectives:
          return &map_.line_directives;
        case Field::kRules:
          return &map_.rules;
        case Field::kStamp:
          return &map_.stamp;
        default:
          return nullptr;
      }
    case Item::kModule:
      if (field_ == Field::kModule) return &map_.modules.back().module;
      if (field_ == Field::kSettings) return &map_.modules.back().settings;
      return nullptr;
    case Item::kRun:
    case Item::kMade:
      return nullptr;
    case Item::kDocument:
      return field_ == Field::kDocument ? &map_.documents.back().document : nullptr;
    case Item::kLeft:
      return field_ == Field::kModule ? &map_.left.back().module : nullptr;
    case Item::kOther:
      break;
  }
  return nullptr;
}

MapName* MapReader::Name() {
  if (field_ == Field::kNone || frames_.empty() || frames_.back().list) return nullptr;
  if (frames_.back().item == Item::kRun) {
    MapRun& run = map_.modules.back().runs.back();
    if (field_ == Field::kDocument) return &run.document;
    if (field_ == Field::kStub) return &run.stub;
  } else if (frames_.back().item == Item::kMade) {
    MadeRun& made = map_.modules.back().made.back();
    if (field_ == Field::kDocument) return &made.document;
    if (field_ == Field::kStub) return &made.stub;
    if (field_ == Field::kKind) return &made.kind;
  }
  return nullptr;
}

// A name's text is charged once, with its entry in the index of names.
constexpr size_t kNameCharge = 128;

bool MapReader::Share(MapName& name, std::string text) {
  if (const auto at = names_.find(text); at != names_.end()) {
    name = at->second;
    return true;
  }
  if (!Charge(kNameCharge + StringCharge(text.size()))) return false;
  MapName made(std::move(text));
  names_.emplace(made.str(), made);
  name = std::move(made);
  return true;
}

bool MapReader::string(std::string& value) {
  if (field_ == Field::kFormat) {
    format_ = value;
  } else if (field_ == Field::kHash || field_ == Field::kWordHash) {
    frames_.back().hash = ParseHashText(value);
    frames_.back().kind = field_ == Field::kHash ? HashKind::kFnv1a : HashKind::kWord;
  } else if (std::string* text = Text(); text != nullptr || Name() != nullptr) {
    uint32_t& from_bytes = frames_.back().from_bytes;
    const uint32_t bit = uint32_t{1} << static_cast<unsigned>(field_);
    // A name read before is shared without a copy of the text: most often
    // the same member's last one (a run's document), else found by its text.
    if (text == nullptr && !bytes_ && !carried_ && (from_bytes & bit) == 0) {
      const MapName& last = last_names_[static_cast<size_t>(field_)];
      if (!last.empty() && last.str() == value) {
        *Name() = last;
        return Done();
      }
      if (const auto at = names_.find(value); at != names_.end()) {
        *Name() = last_names_[static_cast<size_t>(field_)] = at->second;
        return Done();
      }
    }
    std::optional<std::string> taken;
    if (!bytes_) {
      if ((from_bytes & bit) == 0) {
        taken = value;
        if (carried_) DropCarriers(*taken);
      }
    } else if ((taken = HexBytes(value))) {
      from_bytes |= bit;
    }
    if (!taken) return Done();
    if (text == nullptr) {
      MapName& name = *Name();
      if (!Share(name, std::move(*taken))) return false;
      last_names_[static_cast<size_t>(field_)] = name;
      return Done();
    }
    if (!Charge(StringCharge(taken->size()))) return false;
    *text = std::move(*taken);
  }
  return Done();
}

bool MapReader::Number(int64_t value, bool sound) {
  if (field_ == Field::kNone || frames_.empty() || frames_.back().list) return Done();
  const Item item = frames_.back().item;
  switch (field_) {
    case Field::kVersion:
      version_ = static_cast<int>(value);
      break;
    case Field::kLines:
      if (item == Item::kModule) map_.modules.back().lines = value;
      if (item == Item::kLeft) map_.left.back().lines = value;
      break;
    case Field::kSize:
      frames_.back().size = sound && value >= 0 ? std::optional(value) : std::nullopt;
      break;
    case Field::kLine:
    case Field::kCount:
    case Field::kDocumentLine:
      if (item == Item::kRun) SetLines(map_.modules.back().runs.back(), value);
      if (item == Item::kMade) SetLines(map_.modules.back().made.back(), value);
      break;
    case Field::kShift:
      map_.modules.back().runs.back().shift = static_cast<int32_t>(value);
      break;
    default:
      break;
  }
  return Done();
}

bool MapReader::start_object(size_t) {
  Item item = Item::kOther;
  if (frames_.empty()) {
    item = Item::kRoot;
    root_object_ = true;
  } else if (frames_.back().list) {
    item = frames_.back().item;
  }
  // A record of the map, charged at twice its size for the list's slack.
  switch (item) {
    case Item::kModule:
      if (!Charge(2 * sizeof(ModuleMap))) return false;
      map_.modules.emplace_back();
      break;
    case Item::kRun:
      if (!Charge(2 * sizeof(MapRun))) return false;
      map_.modules.back().runs.emplace_back();
      break;
    case Item::kMade:
      if (!Charge(2 * sizeof(MadeRun))) return false;
      map_.modules.back().made.emplace_back();
      break;
    case Item::kDocument:
      if (!Charge(2 * sizeof(MapDocument))) return false;
      map_.documents.emplace_back();
      break;
    case Item::kLeft:
      if (!Charge(2 * sizeof(LeftModule))) return false;
      map_.left.emplace_back();
      break;
    case Item::kRoot:
    case Item::kOther:
      break;
  }
  return Open(item, false);
}

bool MapReader::end_object() {
  const Frame frame = std::move(frames_.back());
  frames_.pop_back();
  // "size" and a hash make a digest only together; a document is kept only
  // with its digest.
  std::optional<ContentDigest> digest;
  if (frame.size && frame.hash) digest = ContentDigest(frame.kind, *frame.size, *frame.hash);
  if (frame.item == Item::kModule) map_.modules.back().written = digest;
  if (frame.item == Item::kDocument) {
    if (digest) {
      map_.documents.back().read = *digest;
    } else {
      map_.documents.pop_back();
    }
  }
  return Done();
}

bool MapReader::start_array(size_t) {
  Item items = Item::kOther;
  switch (field_) {
    case Field::kModules:
      items = Item::kModule;
      break;
    case Field::kRuns:
      items = Item::kRun;
      break;
    case Field::kMade:
      items = Item::kMade;
      break;
    case Field::kDocuments:
      items = Item::kDocument;
      break;
    case Field::kLeftList:
      items = Item::kLeft;
      break;
    default:
      break;
  }
  return Open(items, true);
}

// ---- the outline

// The index of the quote that closes the string opening at `quote`, or the
// text's size when none does.
size_t StringEnd(std::string_view text, size_t quote) {
  size_t at = quote;
  for (;;) {
    at = text.find('"', at + 1);
    if (at == std::string_view::npos) return text.size();
    size_t backslashes = 0;
    while (text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at;
  }
}

constexpr std::array<bool, 256> ByteSet(std::string_view bytes) {
  std::array<bool, 256> set{};
  for (const char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr std::array<bool, 256> kBracketsAndColon = ByteSet("\"[]{}:");

// Where ValueEnd stands in the text: the brackets open, and whether it is
// in a string and the character after a backslash there.
struct ValueScan {
  int64_t depth = 0;
  bool in_string = false;
  bool escaped = false;

  // Takes one character; true when it closes the value.
  bool Take(char c) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      return --depth == 0;
    }
    return false;
  }
};

#if defined(__SSE2__)
constexpr size_t kBlock = 32;

// 32 characters in two halves.
struct Block {
  __m128i low;
  __m128i high;
};

Block Load(const char* at) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))};
}

// The characters of the block that equal `c`, one bit each.
uint32_t Matches(const Block& block, char c) {
  const __m128i wanted = _mm_set1_epi8(c);
  const auto low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block.low, wanted)));
  const auto high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block.high, wanted)));
  return low | high << 16;
}

// The same for a block without a backslash: the quotes tell which
// characters stand in strings (each flips it), and only the brackets outside
// are counted. '[' and '{', ']' and '}' differ in the bit 0x20 alone. The
// offset just past the bracket that closes the value (up to kBlock), or 0.
size_t TakeBlock(ValueScan& scan, const Block& block) {
  const __m128i bit_0x20 = _mm_set1_epi8(0x20);
  const Block folded{_mm_or_si128(block.low, bit_0x20), _mm_or_si128(block.high, bit_0x20)};
  const uint32_t quotes = Matches(block, '"');
  const uint32_t opens = Matches(folded, '{');
  const uint32_t closes = Matches(folded, '}');
  if ((opens | closes) == 0) {
    scan.in_string ^= __builtin_parity(quotes) != 0;
    return 0;
  }
  // Bit i: an odd number of quotes up to character i.
  uint32_t inside = quotes;
  inside ^= inside << 1;
  inside ^= inside << 2;
  inside ^= inside << 4;
  inside ^= inside << 8;
  inside ^= inside << 16;
  if (scan.in_string) inside = ~inside;
  uint32_t brackets = (opens | closes) & ~inside;
  scan.in_string = (inside >> 31) != 0;
  while (brackets != 0) {
    const auto bit = static_cast<unsigned>(__builtin_ctz(brackets));
    brackets &= brackets - 1;
    if ((opens >> bit) & 1u) {
      ++scan.depth;
    } else if (--scan.depth == 0) {
      return bit + 1;
    }
  }
  return 0;
}
#endif

// Just past the bracket that closes the list or object opening at `open`
// (brackets inside strings do not count), or the text's size. What it passes
// over is neither lexed nor checked; it is most of a map (the runs) where
// FlatListEnd cannot find their end, and is taken 32 characters a step where
// the processor can.
size_t ValueEnd(std::string_view text, size_t open) {
  ValueScan scan;
  size_t at = open;
#if defined(__SSE2__)
  while (at + kBlock <= text.size()) {
    const Block block = Load(text.data() + at);
    if (!scan.escaped && Matches(block, '\\') == 0) {
      if (const size_t closed = TakeBlock(scan, block); closed != 0) return at + closed;
      at += kBlock;
    } else {
      for (const size_t end = at + kBlock; at < end; ++at) {
        if (scan.Take(text[at])) return at + 1;
      }
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (scan.Take(text[at])) return at + 1;
  }
  return text.size();
}

// The end of a list that holds no list, found without a scan of its
// strings: just past its first ']' when no '[' comes before that and it
// stands after a line feed (or the list's own '[') and blanks alone, and so
// outside any string, since a JSON string holds no line feed (the writer
// ends a list of runs so). 0 when it is not so found.
size_t FlatListEnd(std::string_view text, size_t open) {
  const size_t close = text.find(']', open + 1);
  if (close == std::string_view::npos ||
      std::memchr(text.data() + open + 1, '[', close - open - 1) != nullptr) {
    return 0;
  }
  size_t at = close;
  while (at > open + 1 && (text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\r')) {
    --at;
  }
  return at == open + 1 || text[at - 1] == '\n' ? close + 1 : 0;
}

// The text with the list of each "runs" and "made" member of the modules
// (objects three brackets deep) cut to [], so that an outline neither lexes
// nor checks what it leaves out: the search for the end of a list as the
// writer ends it, else a scan for quotes and brackets, passes over them many
// times faster.
std::string OutlineText(std::string_view text) {
  std::string out;
  size_t copied = 0;  // the text before is in `out`
  int64_t depth = 0;
  std::string_view last_string;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!kBracketsAndColon[static_cast<unsigned char>(c)]) continue;
    if (c == '"') {
      const size_t end = StringEnd(text, at);
      last_string = text.substr(at + 1, end - at - 1);
      at = end;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (depth == 3 && (last_string == "runs" || last_string == "made")) {
      const size_t value = text.find_first_not_of(" \t\r\n", at + 1);
      if (value == std::string_view::npos || text[value] != '[') continue;
      out.append(text.substr(copied, value - copied));
      out += "[]";
      copied = FlatListEnd(text, value);
      if (copied == 0) copied = ValueEnd(text, value);
      at = copied - 1;
    }
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

namespace {

std::string TooLarge() {
  return "larger than a source map may be (" + std::to_string(kMaxSourceMapBytes >> 20) + " MiB)";
}

}  // namespace

std::optional<SourceMap> ParseSourceMap(std::string_view text, std::string& error, bool outline) {
  std::string cut;
  if (outline) {
    cut = OutlineText(text);
    text = cut;
  }
  // An outline carries the bytes of what it keeps alone.
  const bool carried = !IsUtf8(text);
  if (carried) {
    cut = CarryBytes(text);
    text = cut;
    if (static_cast<int64_t>(text.size()) > kMaxSourceMapBytes) {
      error = TooLarge();
      return std::nullopt;
    }
  }
  MapReader reader(outline, carried);
  const bool parsed = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader);
  if (reader.OverBudget()) {
    error = "takes more memory than a source map may (" +
            std::to_string(kMaxSourceMapMemory >> 20) + " MiB)";
    return std::nullopt;
  }
  if (reader.TooDeep()) {
    error = "not a source map (nested more than " + std::to_string(MapReader::kMaxDepth) + " deep)";
    return std::nullopt;
  }
  if (!parsed || !reader.IsMap()) {
    error = "not a source map";
    return std::nullopt;
  }
  if (reader.Version() != kSourceMapVersion) {
    error = "source map version " + std::to_string(reader.Version()) + " (this program reads " +
            std::to_string(kSourceMapVersion) + ")";
    return std::nullopt;
  }
  return reader.Take();
}

std::optional<SourceMap> ReadSourceMap(const std::string& file, std::string& error, bool outline) {
  platform::FileIo& files = platform::Files();
  const int fd = files.Open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  // The file is read straight into room for all of it (and a byte more, in
  // which its end shows), which grows only when the file does meanwhile.
  size_t room = 64 * 1024;
  if (struct stat info{}; files.Fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          info.st_size >= 0 && info.st_size <= kMaxSourceMapBytes) {
    room = static_cast<size_t>(info.st_size) + 1;
  }
  std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(room);
  size_t size = 0;
  for (;;) {
    if (size == room) {
      room *= 2;
      std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(room);
      std::memcpy(more.get(), bytes.get(), size);
      bytes = std::move(more);
    }
    const ssize_t n = files.Read(fd, bytes.get() + size, room - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      files.Close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (static_cast<int64_t>(size) + n > kMaxSourceMapBytes) {
      files.Close(fd);
      error = TooLarge();
      return std::nullopt;
    }
    size += static_cast<size_t>(n);
  }
  files.Close(fd);
  return ParseSourceMap(std::string_view(bytes.get(), size), error, outline);
}

}  // namespace nork
