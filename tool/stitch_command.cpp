// nork stitch: brings edits made in module files back into the documents.
// A module on disk is compared with what the documents make of it now (the
// analysis and expansion run in memory); every changed hunk is placed through
// the source map of that expansion at the document lines it came from. The
// documents are then read again, and every stitched module must come out
// byte for byte as the user left it, or the documents are put back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/generate/source_map_file.h"
#include "engine/text/replacing_file.h"
#include "settings/arguments.h"
#include "tool/analysed_run.h"
#include "tool/line_diff.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

// kRefused means that the edits could not be placed or that the documents did not reproduce the
// modules; kFailed means that reading or writing something failed.
constexpr int kStitched = 0;
constexpr int kRefused = 1;
constexpr int kFailed = 2;

// An empty `modules` selects every module whose bytes on disk differ from the expansion.
struct StitchOptions {
  std::string settings = "NORK.INI";
  std::string map_file = std::string(kSourceMapFile);
  bool dry_run = false;
  std::vector<std::string> modules;
};

// ---- files

bool ReadWhole(const std::string& file, std::string& bytes, struct stat* info = nullptr) {
  // Binary mode keeps CR LF pairs and every other byte as they are, which the byte comparisons in
  // RunStitch depend on.
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool good = std::ferror(f) == 0;
  // The status is taken from the open stream, so it describes the file whose bytes were read even
  // if the name is given to another file meanwhile.
  if (info != nullptr && ::fstat(fileno(f), info) != 0) std::memset(info, 0, sizeof *info);
  std::fclose(f);
  return good;
}

// Seconds decide first and nanoseconds only on a tie; equal times are not newer.
bool Newer(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A module's lines, split at its line feeds.
std::vector<std::string> ModuleLines(std::string_view bytes) {
  // "a\nb" and "a\nb\n" both give the lines a and b, so a last line feed added or removed makes no
  // hunk. The byte comparison in RunStitch still sees that difference. A CR stays part of its
  // line.
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < bytes.size()) {
    const size_t end = bytes.find('\n', from);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(from));
      break;
    }
    lines.emplace_back(bytes.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// A document as lines and their ends, counted as a run counts them: a line
// ends with CR LF, a lone CR or a lone LF.
struct Document {
  // The bytes as first read: ChangedSinceMap takes the digest of them and Restore writes them
  // back.
  std::string bytes;
  struct stat info {};
  std::vector<std::string> lines;
  std::vector<std::string> ends;  // "" only for a last line without an end
  std::string new_line = "\n";    // the end that new lines get: the first line's
};

// "a\r\nb\rc" gives the lines a, b and c with the ends "\r\n", "\r" and "", and new lines then get
// "\r\n". `lines` and `ends` always have the same length. An empty document has neither and keeps
// "\n" for new lines.
Document SplitDocument(std::string bytes) {
  Document doc;
  size_t from = 0;
  while (from < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", from);
    if (end == std::string::npos) {
      doc.lines.push_back(bytes.substr(from));
      doc.ends.emplace_back();
      break;
    }
    // CR LF must be taken as one end, or an empty line would be counted between the two and every
    // later line number would be off by one from the map's.
    const size_t width =
        bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
    doc.lines.push_back(bytes.substr(from, end - from));
    doc.ends.push_back(bytes.substr(end, width));
    from = end + width;
  }
  if (!doc.ends.empty() && !doc.ends.front().empty()) doc.new_line = doc.ends.front();
  // The bytes are moved only now, since the loop above cuts its pieces from them.
  doc.bytes = std::move(bytes);
  return doc;
}

// `ends` is a copy because it is corrected on the way. A line that was last and had no end may now
// have lines after it: with c inserted after the last line b, b gets `new_line` here, or the two
// would run together.
std::string JoinDocument(const std::vector<std::string>& lines, std::vector<std::string> ends,
                         const std::string& new_line) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (ends[i].empty() && i + 1 < lines.size()) ends[i] = new_line;
    out += lines[i];
    out += ends[i];
  }
  return out;
}

// ---- indentation, as a run reads a document line

bool IsBlank(char c) {
  // Without the cast, bytes above 127 would be negative where char is signed and would pass as
  // blanks.
  const auto u = static_cast<unsigned char>(c);
  return (u <= 32 && u != 10 && u != 12 && u != 13 && u != 26 && u != 27) || u == 127;
}

// The columns of the leading blanks (a tab to the next multiple of 8) and
// where the text starts; a last character is text even when blank.
struct Indent {
  int columns = 0;
  size_t text = 0;
};

Indent IndentOf(std::string_view line) {
  Indent in;
  // Stopping one short of the end keeps the last character as text. An empty line gives 0 for both
  // members.
  while (in.text + 1 < line.size() && IsBlank(line[in.text])) {
    // A tab adds what is left to the next stop: in " \tx" the space makes 1 column, the tab adds
    // 7, and the text starts at index 2 with 8 columns.
    in.columns += line[in.text] == '\t' ? 8 - in.columns % 8 : 1;
    ++in.text;
  }
  return in;
}

// True for an empty line as well, which DocumentLine relies on.
bool AllBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), IsBlank);
}

// ---- where each line of an expansion came from

struct Origin {
  // At most one of `run` and `made` is set; with both null the line is not in the map. The
  // pointers lead into the ModuleMap given to Origins, which must live as long as the origins are
  // used.
  const MapRun* run = nullptr;
  const MadeRun* made = nullptr;
  const MapName* document = nullptr;
  int32_t line = 0;  // its document line
  int32_t expansion = -1;
};

std::vector<Origin> Origins(const ModuleMap& map, size_t lines) {
  std::vector<Origin> origins(lines);
  for (const MapRun& r : map.runs) {
    for (int64_t k = 0; k < r.count; ++k) {
      // A map line of 0 would wrap to a huge index here, so the one test below drops positions on
      // either side of the module.
      const auto at = static_cast<size_t>(r.line + k - 1);
      if (at < lines) {
        origins[at] = Origin{&r, nullptr, &r.document, r.document_line + static_cast<int32_t>(k),
                             r.expansion};
      }
    }
  }
  // Made runs are entered second, so where both kinds cover a line the made one wins and the line
  // counts as the engine's.
  for (const MadeRun& m : map.made) {
    for (int64_t k = 0; k < m.count; ++k) {
      const auto at = static_cast<size_t>(m.line + k - 1);
      if (at < lines) {
        origins[at] = Origin{nullptr, &m, &m.document, m.document_line + static_cast<int32_t>(k),
                             m.expansion};
      }
    }
  }
  return origins;
}

// True when expansion `outer` holds expansion `inner`, at any depth.
bool Encloses(const std::vector<int32_t>& around, int32_t outer, int32_t inner) {
  // around[e] is the expansion directly around e, and a negative number ends the chain. With
  // around = {-1, 0, 1} the walk from 2 visits 1 and then 0, so 0 encloses 2. The walk starts with
  // the parent, so an expansion does not enclose itself.
  if (outer < 0) return false;
  for (int32_t e = inner; e >= 0 && static_cast<size_t>(e) < around.size();) {
    e = around[static_cast<size_t>(e)];
    if (e == outer) return true;
  }
  return false;
}

std::string Place(std::string_view file, int64_t line) {
  return std::string(file) + ":" + std::to_string(line);
}

// The phrases are made to stand directly before a DOCUMENT:LINE in a message.
std::string MadeWhat(const MadeRun& m) {
  if (m.kind == kMadeLineNumber) return "the line-number comment for";
  if (m.kind != kMadeCommand) return "the line the engine made for";
  switch (m.role) {
    case MadeRole::kOpens:
      return "the copy of the command line";
    case MadeRole::kSlot:
      return "the copy of the slot line";
    case MadeRole::kCloses:
      return "the copy of the END line";
  }
  return "the copy of the command line";
}

// ---- the edits

// Document lines first..first+count-1 (from 1) become `lines`; with count 0
// the lines go in before line `first`.
struct Edit {
  std::string document;
  int32_t first = 0;
  int32_t count = 0;
  std::vector<std::string> lines;
  int32_t anchor = 0;  // the document line that placed it
  std::string module;
  int64_t module_line = 0;     // where the user made it
  // Counted in the expansion and not in the user's file, since hunks further up may have shifted
  // the user's lines.
  int64_t expansion_line = 0;  // where its anchor stands in the expansion
  std::string stub;
};

// Thrown from any depth of the placing work to give up the whole stitch. RunStitch catches it
// before a document has been written.
class Refusal {
 public:
  explicit Refusal(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Works in three steps that must keep their order: AddModule once for each edited module collects
// edits and origins, Merge then reduces equal edits to one and refuses conflicting ones, and
// NewDocuments applies what is left. Without Merge, an edit of a stub used twice would be applied
// twice. None of the steps writes to the disk.
class Stitcher {
 public:
  // `read`: the documents with the digests of their bytes as the run that
  // wrote the map read them (empty when the map has none).
  Stitcher(const StitchOptions& options, const std::vector<MapDocument>& read)
      : options_(options), read_(read) {}

  // Each document is read once and kept, so placing, digest and Restore all work from the same
  // bytes. References stay valid while other documents are added, because std::map does not move
  // its elements.
  Document& Doc(const std::string& path) {
    auto [at, fresh] = documents_.try_emplace(path);
    if (fresh) {
      std::string bytes;
      struct stat info {};
      if (!ReadWhole(path, bytes, &info)) {
        throw Refusal(path + ": cannot read the document: " + std::strerror(errno));
      }
      at->second = SplitDocument(std::move(bytes));
      at->second.info = info;
    }
    return at->second;
  }

  // The edits that turn `expanded` into `user` for one module.
  void AddModule(const std::string& module, const std::string& user_bytes,
                 const std::string& expanded_bytes, const ModuleMap& map, const ModuleMap* stored,
                 const struct stat* map_info) {
    const std::vector<std::string> expanded = ModuleLines(expanded_bytes);
    const std::vector<std::string> user = ModuleLines(user_bytes);
    const std::vector<Origin> origins = Origins(map, expanded.size());
    // Stored before the early return below, because Merge looks for shared lines in every module
    // passed in, including one whose lines turn out equal.
    origins_[module] = origins;
    const std::optional<std::vector<Hunk>> hunks = DiffLines(expanded, user);
    // DiffLines returns no value when it gives up, which is different from an empty list of hunks.
    if (!hunks) throw Refusal(module + ": too many changed lines to place");
    if (hunks->empty()) return;
    // This must come before the hunks are placed: the origins are those of the documents as they
    // are now, and hold for the user's lines only if the documents have not changed.
    CheckDocumentsUnchanged(module, *hunks, origins, map, stored, map_info);
    for (const Hunk& h : *hunks) AddHunk(module, h, expanded, user, origins, map.around);
  }

  // Every edit of a stub's lines that stands in several places must be the
  // same in each of them; it is then kept once.
  void Merge() {
    // From a document line to every module line made from it. Only modules given to AddModule are
    // entered, so an unedited module that shares a stub does not count as a conflicting copy;
    // RunStitch writes it anew afterwards.
    std::map<std::pair<std::string, int32_t>, std::vector<std::pair<std::string, int64_t>>> uses;
    for (const auto& [module, origins] : origins_) {
      for (size_t i = 0; i < origins.size(); ++i) {
        if (origins[i].document != nullptr) {
          uses[{std::string(*origins[i].document), origins[i].line}].emplace_back(module, i + 1);
        }
      }
    }
    std::vector<Edit> kept;
    for (const Edit& e : edits_) {
      // Edits with the same place and anchor are copies of one edit. The first is kept, and a
      // later one must bring exactly the same lines.
      auto same = std::find_if(kept.begin(), kept.end(), [&](const Edit& k) {
        return k.document == e.document && k.first == e.first && k.count == e.count &&
               k.anchor == e.anchor;
      });
      if (same == kept.end()) {
        kept.push_back(e);
      } else if (same->lines != e.lines) {
        throw Differently(*same, e.module, e.module_line);
      }
    }
    for (const Edit& k : kept) {
      for (const auto& use : uses[{k.document, k.anchor}]) {
        const auto& [module, line] = use;
        const bool covered = std::any_of(edits_.begin(), edits_.end(), [&](const Edit& e) {
          return e.document == k.document && e.first == k.first && e.count == k.count &&
                 e.anchor == k.anchor && e.module == use.first && e.expansion_line == use.second;
        });
        if (!covered) throw Differently(k, module, line);
      }
    }
    // What remains differs in place or anchor, but two edits may still claim the same document
    // lines, as when copies of a stub were changed over ranges of different length.
    for (size_t i = 0; i < kept.size(); ++i) {
      for (size_t j = i + 1; j < kept.size(); ++j) {
        if (Overlap(kept[i], kept[j]))
          throw Differently(kept[i], kept[j].module, kept[j].module_line);
      }
    }
    // From here on each edit is listed once, so the new documents and the final report do not
    // repeat it.
    edits_ = std::move(kept);
  }

  // The documents' new bytes, by path.
  std::map<std::string, std::string> NewDocuments() {
    // The pointers lead into `edits_`, which must not change while this method runs.
    std::map<std::string, std::vector<const Edit*>> by_document;
    for (const Edit& e : edits_) by_document[e.document].push_back(&e);
    std::map<std::string, std::string> out;
    for (auto& [path, edits] : by_document) {
      Document& doc = Doc(path);
      std::sort(edits.begin(), edits.end(), [](const Edit* a, const Edit* b) {
        return a->first != b->first ? a->first > b->first : a->count > b->count;
      });
      // Work is done on copies; the cached document keeps its old lines for the dry run's diff and
      // its bytes for Restore.
      std::vector<std::string> lines = doc.lines;
      std::vector<std::string> ends = doc.ends;
      for (const Edit* e : edits) {
        const auto at = static_cast<size_t>(e->first - 1);
        const auto count = static_cast<size_t>(e->count);
        // An insertion may stand one past the last line: in a document of 9 lines, first 10 with
        // count 0 passes and appends. A `first` below 1 is tested before the wrapped index `at` is
        // used.
        if (e->first < 1 || at + count > lines.size()) {
          throw Refusal(Place(e->module, e->module_line) + ": " + path + " has fewer lines than " +
                        options_.map_file + " says");
        }
        // A last line without a line end keeps going without one.
        const bool open_end = count > 0 && at + count == lines.size() && ends.back().empty();
        lines.erase(lines.begin() + static_cast<long>(at),
                    lines.begin() + static_cast<long>(at + static_cast<size_t>(e->count)));
        ends.erase(ends.begin() + static_cast<long>(at),
                   ends.begin() + static_cast<long>(at + static_cast<size_t>(e->count)));
        // `lines` and `ends` must grow and shrink together, since JoinDocument reads both with one
        // index.
        lines.insert(lines.begin() + static_cast<long>(at), e->lines.begin(), e->lines.end());
        ends.insert(ends.begin() + static_cast<long>(at), e->lines.size(), doc.new_line);
        // The missing end moves to the last of the new lines: when a final line without an end is
        // replaced by two, the first gets `new_line` and the second none.
        if (open_end && !e->lines.empty()) ends[at + e->lines.size() - 1].clear();
      }
      out[path] = JoinDocument(lines, ends, doc.new_line);
    }
    return out;
  }

  const std::vector<Edit>& edits() const { return edits_; }
  // The callers in RunStitch ask only for documents that NewDocuments has already loaded, so this
  // neither reads a file nor throws there.
  const Document& Stored(const std::string& path) { return Doc(path); }

 private:
  static bool Overlap(const Edit& a, const Edit& b) {
    if (a.document != b.document) return false;
    if (a.count == 0 && b.count == 0) return a.first == b.first;
    if (a.count == 0) return a.first > b.first && a.first < b.first + b.count;
    if (b.count == 0) return b.first > a.first && b.first < a.first + a.count;
    return a.first < b.first + b.count && b.first < a.first + a.count;
  }

  static Refusal Differently(const Edit& e, const std::string& module, int64_t line) {
    return Refusal(Place(e.module, e.module_line) + " and " + Place(module, line) +
                   ": the lines of stub '" + e.stub + "' (" + Place(e.document, e.anchor) +
                   ") stand in both places and were edited differently");
  }

  // Whether a document's bytes differ from those the map's run read; by the
  // times of the document and the map when the map holds no digest of it.
  bool ChangedSinceMap(const std::string& document, const struct stat* map_info) {
    // A recorded digest decides alone, so a document that was only saved again with the same bytes
    // does not count as changed.
    const auto same = [&](const MapDocument& d) { return d.document == document; };
    const auto recorded = std::find_if(read_.begin(), read_.end(), same);
    if (recorded != read_.end()) {
      // The new digest is made with the recorded one's kind, so that the two can be compared.
      ContentDigest now(recorded->read.kind);
      now.Add(Doc(document).bytes);
      return !(now == recorded->read);
    }
    // With no digest, a document counts as changed only when its time is later than the map's;
    // equal times count as unchanged.
    return map_info != nullptr && Newer(Doc(document).info.st_mtim, map_info->st_mtim);
  }

  // Both sides edited: a document that changed since the map was written
  // cannot tell which of its lines the module's lines were.
  void CheckDocumentsUnchanged(const std::string& module, const std::vector<Hunk>& hunks,
                               const std::vector<Origin>& origins, const ModuleMap& map,
                               const ModuleMap* stored, const struct stat* map_info) {
    // AddModule returns before this call when there are no hunks, so a first one exists. Only its
    // position is used, to name a place in the message.
    const Hunk& h = hunks.front();
    const int64_t user_line = static_cast<int64_t>(h.b_begin) + 1;
    // An insertion at the very end has a_begin equal to the number of lines, so the index is held
    // at the last line.
    const Origin* near =
        origins.empty() ? nullptr : &origins[std::min(h.a_begin, origins.size() - 1)];
    // Only documents that contribute lines to this module are looked at, so a change elsewhere
    // does not stop the stitch.
    std::set<std::string> documents;
    for (const MapRun& r : map.runs) documents.emplace(r.document);
    for (const MadeRun& m : map.made) documents.emplace(m.document);
    std::string changed;
    int32_t changed_line = 0;
    if (stored != nullptr) {
      // The stored runs and those of the present expansion are compared in step up to the first
      // difference, which gives the message a line number that a digest could not. With 4 stored
      // runs and 5 new ones that start alike, k ends at 4 and the fifth new run is named.
      const size_t n = std::min(stored->runs.size(), map.runs.size());
      size_t k = 0;
      while (k < n && stored->runs[k].line == map.runs[k].line &&
             stored->runs[k].count == map.runs[k].count &&
             stored->runs[k].document == map.runs[k].document &&
             stored->runs[k].document_line == map.runs[k].document_line) {
        ++k;
      }
      if (k < map.runs.size() || k < stored->runs.size()) {
        // When the new list is the shorter one, the place can only come from the stored run that
        // has no partner.
        const MapRun& r = k < map.runs.size() ? map.runs[k] : stored->runs[k];
        changed = r.document;
        changed_line = r.document_line;
      }
    }
    // Equal runs do not prove equal text, since a line may be reworded without moving any other.
    // This second test finds that, but knows only the document and no line.
    for (const std::string& document : documents) {
      if (!changed.empty()) break;
      if (ChangedSinceMap(document, map_info)) changed = document;
    }
    if (changed.empty()) return;
    std::string where = changed;
    if (changed_line > 0) where = Place(changed, changed_line);
    std::string into;
    if (near != nullptr && near->document != nullptr) {
      into = " (its lines come from " + Place(*near->document, near->line) + ")";
    }
    throw Refusal(Place(module, user_line) + ": edited in the module" + into + ", and " + where +
                  " changed since " + options_.map_file +
                  " was written: both sides were edited; make them agree by hand");
  }

  // The document form of module line `text` of a run moved `shift` columns:
  // `old` is the document line it replaces, whose blanks are kept when the
  // indentation stays.
  std::string DocumentLine(const std::string& module, int64_t user_line, const std::string& text,
                           int32_t shift, const std::string* old, const std::string& document,
                           int32_t document_line) {
    // Blank lines are measured by their length and not by IndentOf, which would count the last
    // blank as text.
    if (AllBlank(text)) {
      const int blanks = static_cast<int>(text.size());
      if (blanks < shift) {
        throw Refusal(Place(module, user_line) + ": a blank line with fewer blanks than the " +
                      std::to_string(shift) + " of its stub's column cannot be placed at " +
                      Place(document, document_line) + " (every line of the stub is moved " +
                      std::to_string(shift) + " columns)");
      }
      // With a shift of 4, a line of 4 blanks becomes an empty document line, and one of 6 becomes
      // 3 spaces, which IndentOf measures as 2 columns because it leaves out the last blank.
      return blanks == shift ? std::string()
                             : std::string(static_cast<size_t>(blanks - shift + 1), ' ');
    }
    const Indent in = IndentOf(text);
    // Takes off what the expansion added: text at 12 columns with a shift of 4 belongs at 8 in the
    // document. A negative result has no place there and is refused.
    const int columns = in.columns - shift;
    if (columns < 0) {
      throw Refusal(Place(module, user_line) + ": the line starts at column " +
                    std::to_string(in.columns + 1) + ", left of its stub's column " +
                    std::to_string(shift + 1) + ", and cannot be placed at " +
                    Place(document, document_line));
    }
    // When the columns agree, the old line's own leading bytes are reused. A document line
    // indented by one tab has 8 columns and keeps its tab if the result is 8 too; otherwise the
    // indentation is written as spaces.
    if (old != nullptr && !AllBlank(*old) && IndentOf(*old).columns == columns) {
      return old->substr(0, IndentOf(*old).text) + text.substr(in.text);
    }
    return std::string(static_cast<size_t>(columns), ' ') + text.substr(in.text);
  }

  // A copied line carries its shift in the map. For a line the engine made it is measured: a slot
  // line at 2 columns in the document and at 6 in the expansion gives 4. The origin must have a
  // document, which AddInsertion checks before the call.
  int32_t ShiftOf(const Origin& o, const std::string& expanded_line) {
    if (o.run != nullptr) return o.run->shift;
    const Document& doc = Doc(std::string(*o.document));
    const auto at = static_cast<size_t>(o.line - 1);
    // A document line past the end counts as starting at column 0, so that this lookup does not
    // fail; NewDocuments tests the range.
    const int doc_columns = at < doc.lines.size() ? IndentOf(doc.lines[at]).columns : 0;
    return IndentOf(expanded_line).columns - doc_columns;
  }

  void AddHunk(const std::string& module, const Hunk& h, const std::vector<std::string>& expanded,
               const std::vector<std::string>& user, const std::vector<Origin>& origins,
               const std::vector<int32_t>& around) {
    const int64_t user_line = static_cast<int64_t>(h.b_begin) + 1;
    // One line made by the engine refuses the whole hunk, even when its other lines could be
    // placed. Once the loop is through, every old line of the hunk has a run, and AddChange uses
    // the run pointers without testing them.
    for (size_t i = h.a_begin; i < h.a_end; ++i) {
      if (origins[i].made != nullptr) {
        // The i-th old line is matched with the i-th new one to name a line of the user's file.
        throw Refusal(Place(module, static_cast<int64_t>(h.b_begin + (i - h.a_begin)) + 1) +
                      ": the edit touches a line the engine made, " + MadeWhat(*origins[i].made) +
                      " " + Place(*origins[i].document, origins[i].line));
      }
      if (origins[i].run == nullptr) throw Refusal(Place(module, user_line) + ": not in the map");
    }
    // No old lines means a pure insertion, which has no origin of its own and must take one from a
    // neighbouring line.
    if (h.a_begin < h.a_end) {
      AddChange(module, h, user, origins);
    } else {
      AddInsertion(module, h, expanded, user, origins, around);
    }
  }

  // Changed lines: each run of the expansion keeps its place; the new lines
  // go into the run, or, over several runs, line by line when they are as
  // many as before.
  void AddChange(const std::string& module, const Hunk& h, const std::vector<std::string>& user,
                 const std::vector<Origin>& origins) {
    // Each pair is a half-open range of expansion lines counted from 0.
    std::vector<std::pair<size_t, size_t>> groups;  // expansion lines of one run
    for (size_t i = h.a_begin; i < h.a_end; ++i) {
      // Runs are compared by address, so two runs of the same stub that follow each other still
      // form two groups.
      if (groups.empty() || origins[i].run != origins[groups.back().first].run) {
        groups.emplace_back(i, i + 1);
      } else {
        groups.back().second = i + 1;
      }
    }
    const size_t old_count = h.a_end - h.a_begin;
    const size_t new_count = h.b_end - h.b_begin;
    // Two lines of one stub and one of another replaced by three lines are split 2 and 1. Replaced
    // by four, the extra line could belong to either stub.
    if (groups.size() > 1 && old_count != new_count) {
      const Origin& second = origins[groups[1].first];
      throw Refusal(Place(module, static_cast<int64_t>(h.b_begin) + 1) +
                    ": the edit spans the stubs '" +
                    std::string(origins[groups[0].first].run->stub) + "' and '" +
                    std::string(second.run->stub) + "' (" + Place(*second.document, second.line) +
                    ") and changes their number of lines; which lines belong to which stub "
                    "cannot be told");
    }
    size_t next_user = h.b_begin;
    for (size_t g = 0; g < groups.size(); ++g) {
      const auto [from, to] = groups[g];
      // A single group takes all the new lines, so its stub may grow, shrink or, with none, lose
      // these lines.
      const size_t take = groups.size() == 1 ? new_count : to - from;
      const Origin& o = origins[from];
      Edit e;
      e.document = *o.document;
      e.first = o.line;
      // Within a run the document lines follow one another just as the expansion's do, so the
      // number of expansion lines is also the number of document lines to replace.
      e.count = static_cast<int32_t>(to - from);
      e.anchor = o.line;
      e.module = module;
      e.module_line = static_cast<int64_t>(next_user) + 1;
      e.expansion_line = static_cast<int64_t>(from) + 1;
      e.stub = o.run->stub;
      const Document& doc = Doc(e.document);
      for (size_t k = 0; k < take; ++k) {
        // The k-th new line is paired with the k-th replaced line to reuse its indentation. Lines
        // beyond the old count have no partner and are indented with spaces.
        const size_t old_at = static_cast<size_t>(o.line - 1) + k;
        const std::string* old =
            k < to - from && old_at < doc.lines.size() ? &doc.lines[old_at] : nullptr;
        e.lines.push_back(DocumentLine(module, static_cast<int64_t>(next_user + k) + 1,
                                       user[next_user + k], o.run->shift, old, e.document,
                                       o.line + static_cast<int32_t>(k)));
      }
      // The next group continues in the user's lines where this one stopped.
      next_user += take;
      edits_.push_back(std::move(e));
    }
  }

  // Inserted lines go to the stub they follow, unless that stub ends there
  // and the next line belongs to a stub around it: then to that one.
  void AddInsertion(const std::string& module, const Hunk& h,
                    const std::vector<std::string>& expanded, const std::vector<std::string>& user,
                    const std::vector<Origin>& origins, const std::vector<int32_t>& around) {
    const int64_t user_line = static_cast<int64_t>(h.b_begin) + 1;
    const bool has_before = h.a_begin > 0;
    const bool has_after = h.a_begin < origins.size();
    bool after_before = has_before;
    // When the line before is from an inner stub and the line after from one around it, the new
    // lines go in before the outer stub's line. Added to the inner stub, they would appear
    // wherever else that stub is used.
    if (has_before && has_after &&
        Encloses(around, origins[h.a_begin].expansion, origins[h.a_begin - 1].expansion)) {
      after_before = false;
    }
    if (!has_before && !has_after) throw Refusal(module + ": the expansion is empty");
    const size_t at = after_before ? h.a_begin - 1 : h.a_begin;
    const Origin& o = origins[at];
    // After this test a line without a run has a made run, so `o.made` can be used below.
    if (o.document == nullptr) throw Refusal(Place(module, user_line) + ": not in the map");
    int32_t first = 0;
    if (o.run != nullptr) {
      first = after_before ? o.line + 1 : o.line;
    } else {
      const MadeRun& m = *o.made;
      const bool opens = m.kind == kMadeCommand && m.role == MadeRole::kOpens;
      const bool slot = m.kind == kMadeCommand && m.role == MadeRole::kSlot;
      const bool closes = m.kind == kMadeCommand && m.role == MadeRole::kCloses;
      if (after_before && (opens || slot) && o.line == m.document_line + m.count - 1) {
        // The slot and closing lines are the mirror case: lines may go in ahead of the first
        // document line they take up. Ahead of an opening line or after a closing one, the new
        // lines would be outside the stub, so both are refused.
        first = o.line + 1;
      } else if (!after_before && (slot || closes) && o.line == m.document_line) {
        first = o.line;
      } else {
        throw Refusal(Place(module, user_line) + ": lines " +
                      (after_before ? "after " : "before ") + MadeWhat(m) + " " +
                      Place(m.document, m.document_line) +
                      " cannot be placed in a stub: the edit touches a line the engine made");
      }
    }
    // The inserted lines are taken to stand in the same stub as their neighbour, so its shift
    // applies to all of them.
    const int32_t shift = ShiftOf(o, expanded[at]);
    Edit e;
    e.document = *o.document;
    e.first = first;
    e.count = 0;
    e.anchor = o.line;
    e.module = module;
    e.module_line = user_line;
    // Counted from 1 like the entries of `uses`, with which Merge compares it.
    e.expansion_line = static_cast<int64_t>(at) + 1;
    e.stub = o.run != nullptr ? o.run->stub : o.made->stub;
    for (size_t k = h.b_begin; k < h.b_end; ++k) {
      e.lines.push_back(DocumentLine(module, static_cast<int64_t>(k) + 1, user[k], shift, nullptr,
                                     e.document, first));
    }
    edits_.push_back(std::move(e));
  }

  // These two refer to the caller's objects, which must outlive the Stitcher.
  const StitchOptions& options_;
  const std::vector<MapDocument>& read_;
  // Holds the documents as they were before the stitch; the edits are never applied to it.
  std::map<std::string, Document> documents_;
  std::map<std::string, std::vector<Origin>> origins_;
  std::vector<Edit> edits_;
};

// ---- the command

bool ParseOptions(const std::vector<std::string>& args, StitchOptions& options,
                  std::string& error) {
  // Operands are tried first, then the options. An argument that nothing accepts is handed to
  // Reject, and the failure is examined once, after the loop.
  ArgumentReader in(args);
  while (in.More()) {
    std::string module;
    if (in.Operand(module)) {
      options.modules.push_back(module);
    } else if (in.Flag("--dry-run")) {
      options.dry_run = true;
    } else if (!in.Value("--settings", "a file name", options.settings) &&
               !in.Value("--map", "a file name", options.map_file)) {
      in.Reject();
    }
  }
  error = in.Error();
  return !in.Failed();
}

// The modules of the settings expanded in memory; false with the reason on
// standard error when the documents cannot be read or the expansion stops.
bool Expand(const std::string& settings, const SourceMap& stored,
            std::map<std::string, std::string>& modules, SourceMap& map) {
  AnalysedRun run(settings, "nork stitch", DirectoryTurn::kWhileAlive, AnalysisFor::kGeneration);
  // The expansion must be made with the options of the run that wrote the map. Otherwise every
  // #line directive or kept tab in a module would look like an edit by the user.
  const GenerateOptions options{!stored.line_directives.empty(),
                                stored.line_directives == "absolute", stored.keep_tabs};
  if (!run.ok() || !run.Generate(modules, map, options)) {
    std::cerr << run.report();
    std::cerr << "nork stitch: the documents cannot be read as a run reads them\n";
    return false;
  }
  return true;
}

// The path under which the settings write `name`, or nothing.
const std::string* ModulePath(const std::map<std::string, std::string>& modules,
                              const SourceMap& map, const std::string& name) {
  // The result points to a key of `modules` and is valid as long as that entry stays in the map.
  const ModuleMap* found = FindModule(map, name);
  if (found == nullptr) return nullptr;
  const auto at = modules.find(found->module);
  return at != modules.end() ? &at->first : nullptr;
}

// The first line where `got` differs from `want`, from 1.
int64_t FirstDifference(const std::string& want, const std::string& got) {
  // Counts the line feeds ahead of the first differing byte: "a\nb" against "a\nc" differ after
  // one line feed, so the answer is 2. When one text is the beginning of the other, the comparison
  // stops at the end of the shorter.
  const auto w = std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first;
  return std::count(want.begin(), w, '\n') + 1;
}

// A replaced document belongs to whoever wrote it; it is given back to its
// owner and group where the system lets this user do so (else it stays the
// writer's, as after any editor's save).
void KeepOwner(const std::string& path, const struct stat& info) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return;
  // Nothing is called when owner and group already agree, which is the usual case for a user's own
  // documents.
  if (now.st_uid != info.st_uid || now.st_gid != info.st_gid) {
    [[maybe_unused]] const int ignored = ::chown(path.c_str(), info.st_uid, info.st_gid);
  }
}

// Puts each document back as it was, times included.
void Restore(const std::map<std::string, std::string>& written, Stitcher& stitcher) {
  for (const auto& [path, ignored] : written) {
    const Document& doc = stitcher.Stored(path);
    if (const ReplaceResult result = ReplaceWholeFile(path, doc.bytes); !result.Done()) {
      std::cerr << "nork stitch: " << path << ": cannot put the document back: " << result.Why()
                << "\n";
      // The other documents are still put back when one of them fails.
      continue;
    }
    KeepOwner(path, doc.info);
    // Set last, since writing gives the file a new time. ChangedSinceMap falls back on that time
    // when the map has no digest, and would then take a restored document for a changed one.
    const struct timespec times[2] = {doc.info.st_atim, doc.info.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

// Everything up to the dry run works in memory. After that the documents are replaced, expanded
// again and compared, and only when every chosen module matches are the other modules and the map
// written.
int RunStitch(const std::vector<std::string>& args) {
  StitchOptions options;
  std::string error;
  if (!ParseOptions(args, options, error)) return ToolUsageError(kStitchCommand, error);

  std::string map_error;
  const std::optional<SourceMap> stored = ReadSourceMap(options.map_file, map_error);
  if (!stored) {
    std::cerr << "nork stitch: " << options.map_file << ": " << map_error
              << "; nork run writes it, and nork stitch needs it to tell an edit of a module "
                 "from a change of a document\n";
    return kFailed;
  }
  // The map's time is the measure for documents of which it holds no digest.
  struct stat map_info {};
  if (::stat(options.map_file.c_str(), &map_info) != 0) return kFailed;

  std::map<std::string, std::string> expanded;
  SourceMap fresh;
  if (!Expand(options.settings, *stored, expanded, fresh)) return kFailed;

  // The modules to stitch and their bytes on disk.
  std::map<std::string, std::string> chosen;
  // A module that was named must be known and readable. Without names, a module that cannot be
  // read, such as one not on the disk, is passed over.
  if (!options.modules.empty()) {
    for (const std::string& name : options.modules) {
      const std::string* path = ModulePath(expanded, fresh, name);
      if (path == nullptr) {
        std::cerr << "nork stitch: " << name << " is not a module that the settings write\n";
        return kFailed;
      }
      std::string bytes;
      if (!ReadWhole(*path, bytes)) {
        std::cerr << "nork stitch: " << *path << ": " << std::strerror(errno) << "\n";
        return kFailed;
      }
      // A named module without edits drops out here, and one named twice is entered only once.
      if (bytes != expanded[*path]) chosen[*path] = std::move(bytes);
    }
  } else {
    for (const auto& [path, bytes] : expanded) {
      std::string on_disk;
      if (ReadWhole(path, on_disk) && on_disk != bytes) chosen[path] = std::move(on_disk);
    }
  }
  if (chosen.empty()) {
    std::cout << "nork stitch: no module was edited; the documents stay as they are\n";
    return kStitched;
  }

  Stitcher stitcher(options, stored->documents);
  std::map<std::string, std::string> new_documents;
  try {
    for (const auto& [path, bytes] : chosen) {
      const ModuleMap* module = FindModule(fresh, path);
      // This is null when the stored map does not know the module; the comparison of runs is then
      // left out and the documents are judged by digest or time alone.
      const ModuleMap* old = FindModule(*stored, path);
      stitcher.AddModule(path, bytes, expanded[path], *module, old, &map_info);
    }
    stitcher.Merge();
    new_documents = stitcher.NewDocuments();
  } catch (const Refusal& refusal) {
    std::cerr << "nork stitch: " << refusal.text() << "\n"
              << "nork stitch: nothing was changed\n";
    return kRefused;
  }

  // This stops ahead of the second expansion, so edits shown here can still be refused when they
  // are really made. The diff compares lines without their ends.
  if (options.dry_run) {
    for (const auto& [path, bytes] : new_documents) {
      const Document& doc = stitcher.Stored(path);
      std::cout << UnifiedDiff(path, doc.lines, path, SplitDocument(bytes).lines);
    }
    return kStitched;
  }

  // Holds only documents already replaced, so that Restore leaves the others untouched.
  std::map<std::string, std::string> written;
  for (const auto& [path, bytes] : new_documents) {
    if (const ReplaceResult result = ReplaceWholeFile(path, bytes); !result.Done()) {
      std::cerr << "nork stitch: " << path << ": cannot write the document: " << result.Why()
                << "\n";
      Restore(written, stitcher);
      std::cerr << "nork stitch: the documents were put back as they were\n";
      return kFailed;
    }
    written[path] = bytes;
    KeepOwner(path, stitcher.Stored(path).info);
  }

  // The documents, read again, must make every stitched module as it is.
  std::map<std::string, std::string> again;
  SourceMap again_map;
  // This reads the replaced documents from the disk, with the same options as the first expansion,
  // so the results can be compared byte for byte.
  bool same = Expand(options.settings, *stored, again, again_map);
  for (const auto& [path, bytes] : chosen) {
    // When the expansion itself failed there is nothing to compare, and the loop ends without a
    // second message.
    if (!same) break;
    const auto made = again.find(path);
    if (made == again.end() || made->second != bytes) {
      const int64_t line = made == again.end() ? 1 : FirstDifference(bytes, made->second);
      std::cerr << "nork stitch: " << Place(path, line)
                << ": the documents would not make this line as the module has it";
      if (made != again.end()) {
        const ModuleMap* module = FindModule(again_map, path);
        const MapLookup found = module ? LookUpLine(*module, line) : MapLookup{};
        if (found.run != nullptr) {
          std::cerr << " ("
                    << Place(found.run->document,
                             found.run->document_line + (line - found.run->line))
                    << ")";
        }
      }
      std::cerr << "\n";
      same = false;
    }
  }
  // Reached both when the second expansion failed and when a module came out differently.
  if (!same) {
    Restore(written, stitcher);
    std::cerr << "nork stitch: the documents were put back as they were; nothing was changed\n";
    return kRefused;
  }

  // Each edit's place in the document as it is now: the edits above it moved it.
  for (const Edit& e : stitcher.edits()) {
    int64_t moved = 0;
    for (const Edit& other : stitcher.edits()) {
      if (other.document == e.document &&
          (other.first < e.first || (other.first == e.first && other.count == 0 && e.count > 0))) {
        moved += static_cast<int64_t>(other.lines.size()) - other.count;
      }
    }
    std::cout << Place(e.module, e.module_line) << " -> " << Place(e.document, e.first + moved)
              << " (" << e.stub << ")\n";
  }
  // The modules the run would write anew: those that were as the documents
  // made them and share a stitched stub. A module edited by hand and not
  // named is left as it is.
  for (const auto& [path, bytes] : again) {
    std::string on_disk;
    const auto before = expanded.find(path);
    // Besides the stitched modules, this passes over modules that the first expansion did not
    // have, that cannot be read, that were edited by hand, or that already have the new bytes.
    if (chosen.contains(path) || before == expanded.end() || !ReadWhole(path, on_disk) ||
        on_disk != before->second || on_disk == bytes) {
      continue;
    }
    if (const ReplaceResult result = ReplaceWholeFile(path, bytes); !result.Done()) {
      std::cerr << "nork stitch: cannot write the module " << path << ": " << result.Why() << "\n";
      return kFailed;
    }
    std::cout << "Generating file:  " << path << "\n";
  }
  // The map comes last because it describes the documents and modules as they now stand. With the
  // old one kept, the next stitch would take the documents just written for changed ones.
  if (!WriteSourceMap(options.map_file, again_map, map_error)) {
    std::cerr << "nork stitch: cannot write " << options.map_file << ": " << map_error << "\n";
    return kFailed;
  }
  std::cout << "nork stitch: " << written.size()
            << (written.size() == 1 ? " document" : " documents") << " brought in step with "
            << chosen.size() << (chosen.size() == 1 ? " module" : " modules") << "\n";
  return kStitched;
}

}  // namespace

const ToolCommand kStitchCommand = {
    "stitch",
    "[--dry-run] [--settings FILE] [--map FILE] [MODULE...]",
    "bring the edits made in modules back into the documents",
    "Compares each MODULE (or every module that the settings write whose bytes\n"
    "differ from what the documents make of it now) with the expansion of the\n"
    "documents, done in memory, and puts each changed line back at the document\n"
    "line it came from, with the stub's indentation taken off. Lines inserted\n"
    "between two stubs' lines go to the stub they follow, unless that stub ends\n"
    "there and the next line belongs to the stub around it: then to that one.\n"
    "\n"
    "The documents are then read again; every stitched module must come out\n"
    "byte for byte as it is, or the documents are put back as they were.\n"
    "Documents are replaced whole (written beside and renamed), keep their mode\n"
    "and their line ends (CR LF stays CR LF). The source map is written anew, so\n"
    "that the next nork run finds nothing edited, and the other modules that\n"
    "share a stitched stub are written anew unless they were edited by hand.\n"
    "\n"
    "Nothing is changed, and the reason shown with MODULE:LINE and DOCUMENT:LINE,\n"
    "when an edit touches a line the engine made (a copied command line or a\n"
    "line-number comment); when a stub that stands in several places was edited\n"
    "differently in two of them (the same edit in each is made once); when a\n"
    "line would start left of its stub's column; or when a document changed\n"
    "since the source map was written (both sides edited).\n"
    "\n"
    "  --dry-run        print the documents' changes as a unified diff and change\n"
    "                   nothing\n"
    "  --settings FILE  read FILE instead of NORK.INI\n"
    "  --map FILE       read and write FILE instead of NORK_MAP.JSON\n"
    "\n"
    "Exit status: 0 stitched, or nothing to stitch; 1 refused, nothing changed;\n"
    "2 when the settings, a document, a module or the map cannot be read, or\n"
    "the arguments are wrong.\n",
    RunStitch,
};

}  // namespace nork
