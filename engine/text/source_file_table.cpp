#include "engine/text/source_file_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/text/replacing_file.h"
#include "engine/text/report.h"
#include "settings/file_access.h"

namespace nork {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kTab = 9;

// The lines of an entry are first_line_id..last_line_id. Every line read
// belongs to the entry registered last, so its last line is the line counter
// and is stored only when the next entry is registered; an entry without
// lines has last_line_id < first_line_id.
struct FILE_ENTRY {
  FILE_SPEC spec;
  int32_t first_line_id;
  int32_t last_line_id;
  bool digested;
  ContentDigest digest;
};

struct Table {
  std::array<FILE_ENTRY, kMaxSourceFiles> entries;
  int registered = 0;
  int32_t line_counter = 0;
  int32_t cut_line_id = 0;  // the last line read, when it was cut; else 0
};

// Constant-initialised, and only the entries registered are ever reset: the
// memory of entries no run uses is never touched.
constinit Table g_table{};
ByteSet g_blank_chars{};
TextReader g_source;
ReplacingFile g_module;
bool g_keep_leads = false;  // the module keeps leading whitespace as read
bool g_keep_digests = false;
ContentDigest g_module_digest;
// Sources served from memory, by specification; nullptr while none are.
const std::map<std::string, std::string>* g_served = nullptr;
// While modules are captured: all of them, and the one being written.
std::map<std::string, std::string>* g_captured = nullptr;
std::string* g_capture = nullptr;

void SetUpBlankChars() {
  g_blank_chars.fill(false);
  for (int c = 0; c <= 32; ++c) g_blank_chars[static_cast<size_t>(c)] = true;
  for (int c : {10, 12, 13, 26, 27}) g_blank_chars[static_cast<size_t>(c)] = false;
  g_blank_chars[127] = true;
}

bool IsBlank(char c) {
  return g_blank_chars[static_cast<unsigned char>(c)];
}

// An empty specification opens nothing and fails like a missing file.
int16_t OpenForReading(TextReader& f, const FILE_SPEC& spec) {
  if (g_served != nullptr) {
    const auto served = g_served->find(std::string(TextOf(spec)));
    if (served != g_served->end()) {
      const int code = f.OpenBytes(served->first, served->second);
      return static_cast<int16_t>(code > 32767 ? 32767 : code);
    }
  }
  bool ok = false;
  int16_t code = ENOENT;
  Text132 message = BlankText();
  OPEN_FILE(f, spec, ok, code, message);
  return ok ? 0 : (code != 0 ? code : int16_t{ENOENT});
}

// Up to 132 characters of the current source line; the rest of the line is
// consumed with its end, and a Ctrl-Z is left unread. The line is cut when a
// character other than a blank was passed over: blanks beyond the 132 are
// dropped as trailing blanks always are. The view holds until the next line
// is read.
std::string_view ReadSourceLine(bool& cut) {
  static Text132 scratch;  // for a line that does not stand whole in the read buffer
  cut = false;
  if (!g_source.IsOpen()) return {};
  return g_source.ReadLineView(scratch.data(), scratch.size(), kCtrlZ, &cut, &g_blank_chars);
}

// The entry of the file that supplied line id `id`; stops with `prefix`.
const FILE_ENTRY& EntryOf(int32_t id, std::string_view prefix) {
  // Beyond the last line read, not beyond the last entry's lines: an empty
  // document read last has no lines, and every line before it still has a file.
  if (id <= 0 || g_table.registered == 0 || id > g_table.line_counter) {
    StopSystemFailure(prefix);
  }
  for (int k = 0; k < g_table.registered; ++k) {
    const FILE_ENTRY& entry = g_table.entries[static_cast<size_t>(k)];
    const bool last = k == g_table.registered - 1;
    if ((last ? g_table.line_counter : entry.last_line_id) >= id) return entry;
  }
  StopSystemFailure(prefix);
}

}  // namespace

void FT_INIT() {
  for (int k = 0; k < g_table.registered; ++k) {
    g_table.entries[static_cast<size_t>(k)] = FILE_ENTRY{MakeFileSpec(""), 0, 0, false, {}};
  }
  g_table.registered = 0;
  g_table.line_counter = 0;
  g_table.cut_line_id = 0;
  SetUpBlankChars();
  if (g_source.IsOpen()) g_source.Close();
  g_module.Abandon();
  g_keep_digests = false;
  g_module_digest = ContentDigest{};
}

void FT_SERVE_SOURCES(const std::map<std::string, std::string>* texts) {
  g_served = texts;
}

int16_t FT_CHECK_SOURCE(const FILE_SPEC& spec) {
  TextReader f;
  const int16_t code = OpenForReading(f, spec);
  if (code == 0) {
    int16_t ignored = 0;
    CLOSE_FILE(f, ignored);
  }
  return code;
}

// A file beyond the 64 entries of the table is refused like one that the
// system cannot open any more.
int16_t FT_OPEN_SOURCE(const FILE_SPEC& spec) {
  if (g_table.registered >= kMaxSourceFiles) return EMFILE;
  const int16_t code = OpenForReading(g_source, spec);
  if (code != 0) return code;
  if (g_table.registered > 0) {
    g_table.entries[static_cast<size_t>(g_table.registered) - 1].last_line_id =
        g_table.line_counter;
  }
  FILE_ENTRY& entry = g_table.entries[static_cast<size_t>(g_table.registered)];
  entry = FILE_ENTRY{spec, g_table.line_counter + 1, g_table.line_counter, g_keep_digests, {}};
  if (g_keep_digests) g_source.KeepDigest(&entry.digest);
  ++g_table.registered;
  return 0;
}

bool FT_END_OF_SOURCE() {
  if (!g_source.IsOpen()) return true;
  const int c = g_source.Peek();
  return c == TextReader::kEndOfFile || c == kCtrlZ;
}

size_t FT_LEADING_BLANKS(std::string_view line) {
  size_t p = 0;
  while (p + 1 < line.size() && IsBlank(line[p])) ++p;
  return p;
}

void FT_READ_LN(SOURCE_LINE& source) {
  bool cut = false;
  const std::string_view raw = ReadSourceLine(cut);
  const size_t n = raw.size();
  // The leading blanks become the indentation. Most lines begin with spaces
  // only, which are counted first; a tab or another blank after them is kept
  // with all the leading whitespace.
  size_t p = 0;  // the first character kept
  while (p + 1 < n && raw[p] == ' ') ++p;
  auto indent = static_cast<int16_t>(p);
  source.lead = std::string_view();
  if (p + 1 < n && IsBlank(raw[p])) {
    const size_t spaces = p;
    p = FT_LEADING_BLANKS(raw);
    for (size_t k = spaces; k < p; ++k) {
      indent = static_cast<int16_t>(indent + (raw[k] == kTab ? 8 - indent % 8 : 1));
    }
    source.lead = raw.substr(0, p);
  }
  size_t length = n - p;
  while (length > 1 && IsBlank(raw[p + length - 1])) --length;
  if (length == 1 && IsBlank(raw[p])) length = 0;
  // A cut line whose kept part is blank is not indented: what gave its
  // blanks a meaning was lost with the rest of it.
  if (cut && length == 0) indent = 0;
  source.kept = std::string_view(raw.data() + p, n - p);
  source.indent = indent;
  source.length = static_cast<int16_t>(length);
  source.line_id = ++g_table.line_counter;
  source.cut = cut;
  g_table.cut_line_id = cut ? source.line_id : 0;
}

int32_t FT_SKIP_LINES_WITHOUT(char a, char b) {
  if (!g_source.IsOpen()) return 0;
  const auto lines = static_cast<int32_t>(g_source.SkipLinesWithout(a, b, kCtrlZ));
  if (lines > 0) {
    g_table.line_counter += lines;
    g_table.cut_line_id = 0;  // the last line read is one passed over
  }
  return lines;
}

void FT_FILL_LN(const SOURCE_LINE& source, LINE_RECORD& line) {
  // The kept characters, trailing blanks too, then blanks to the end (all
  // 132 are blanked first: a fixed-size fill is a few stores).
  std::memset(line.text.data(), ' ', line.text.size());
  std::memcpy(line.text.data(), source.kept.data(), source.kept.size());
  // The kept characters and the leading whitespace together are the line's
  // at most 132 characters: the whitespace fits behind them.
  if (!source.lead.empty()) {
    std::memcpy(line.text.data() + line.text.size() - source.lead.size(), source.lead.data(),
                source.lead.size());
  }
  line.lead = static_cast<int16_t>(source.lead.size());
  line.indent = source.indent;
  line.length = source.length;
  line.marker_position = 0;
  line.line_id = source.line_id;
}

void FT_GET_LN(LINE_RECORD& line) {
  SOURCE_LINE source;
  FT_READ_LN(source);
  FT_FILL_LN(source, line);
}

bool FT_LINE_CUT(const LINE_RECORD& line) {
  return line.line_id != 0 && line.line_id == g_table.cut_line_id;
}

int16_t FT_CLOSE_SOURCE() {
  int16_t code = 0;
  CLOSE_FILE(g_source, code);
  return code;
}

int16_t FT_OPEN_MODULE(const FILE_SPEC& spec) {
  g_module.Abandon();
  g_keep_leads = false;
  if (spec.length <= 0) return ENOENT;
  if (g_captured != nullptr) {
    g_capture = &(*g_captured)[std::string(TextOf(spec))];
    g_capture->clear();
    return 0;
  }
  const int code = g_module.Open(std::string(TextOf(spec)));
  g_module_digest = ContentDigest{};
  if (code == 0 && g_keep_digests) g_module.File().KeepDigest(&g_module_digest);
  return static_cast<int16_t>(code > 32767 ? 32767 : code);
}

void FT_FLUSH_MODULE() {
  if (g_capture != nullptr) {
    // A captured module's bytes are all in memory: its digest is theirs.
    if (g_keep_digests) {
      g_module_digest = ContentDigest{};
      g_module_digest.Add(*g_capture);
    }
    return;
  }
  // Module lines wait in a buffer: a write that fails only when the buffer
  // goes out at the close stops the run like any other failed module write.
  TextWriter& file = g_module.File();
  if (file.IsOpen() && !file.Flush()) {
    g_module.Abandon();  // the replacing file keeps what went wrong
    StopWriteFailed(g_module);
  }
}

bool FT_CLOSE_MODULE() {
  FT_FLUSH_MODULE();
  if (g_capture != nullptr) {
    g_capture = nullptr;
    return true;
  }
  return g_module.Commit().Done();
}

bool FT_MODULE_MATCHES_TARGET() {
  if (g_capture != nullptr) return false;
  FT_FLUSH_MODULE();
  return g_module.HoldsTargetBytes();
}

void FT_ABANDON_MODULE() {
  g_capture = nullptr;
  g_module.Abandon();
}

void FT_KEEP_LEADS(bool keep) {
  g_keep_leads = keep;
}

void FT_CAPTURE_MODULES(std::map<std::string, std::string>* modules) {
  g_module.Abandon();
  g_captured = modules;
  g_capture = nullptr;
}

void FT_PUT_LN(const LINE_RECORD& line, int16_t extra, int16_t target) {
  FT_PUT_TEXT(TextOf(line.text, line.length), line.indent, extra, target, LeadOf(line));
}

namespace {

// The leading whitespace of a module line that keeps it as read: the extra
// indentation goes before the lead as blanks; a move to the left takes away
// leading blanks of the lead, never a tab.
struct KeptLead {
  size_t blanks;
  std::string_view lead;
};

KeptLead KeptLeadFor(std::string_view lead, int16_t extra) {
  if (extra >= 0) return KeptLead{static_cast<size_t>(extra), lead};
  lead.remove_prefix(std::min(lead.find_first_not_of(' '), static_cast<size_t>(-extra)));
  return KeptLead{0, lead};
}

void WriteWithLead(std::string_view text, std::string_view lead, int16_t extra) {
  TextWriter& f = g_module.File();
  const KeptLead kept = KeptLeadFor(lead, extra);
  if ((kept.blanks > 0 && !f.Write(std::string(kept.blanks, ' '))) || !f.Write(kept.lead) ||
      !f.WriteLine(0, text)) {
    StopWriteFailed(g_module);
  }
}

// A captured module line: the bytes that WRITE_LINE (the indentation's
// blanks, the text, a line feed) or WriteWithLead would write.
void CaptureLine(std::string_view text, int16_t indent, int16_t extra, std::string_view lead) {
  if (lead.empty()) {
    const int total = indent + extra;
    g_capture->append(total > 0 ? static_cast<size_t>(total) : 0, ' ');
  } else {
    const KeptLead kept = KeptLeadFor(lead, extra);
    g_capture->append(kept.blanks, ' ');
    g_capture->append(kept.lead);
  }
  g_capture->append(text);
  *g_capture += '\n';
}

}  // namespace

void FT_PUT_TEXT(std::string_view text, int16_t indent, int16_t extra, int16_t target,
                 std::string_view lead) {
  switch (target) {
    case kTargetTerminal:
    case 2:
      ReportTerminal(text);
      break;
    case kTargetModule:
      if (g_capture != nullptr) {
        CaptureLine(text, indent, extra, g_keep_leads ? lead : std::string_view());
      } else if (g_keep_leads && !lead.empty()) {
        WriteWithLead(text, lead, extra);
      } else {
        const auto total = static_cast<int16_t>(indent + extra);
        if (!g_module.File().WriteLine(total > 0 ? static_cast<size_t>(total) : 0, text)) {
          StopWriteFailed(g_module);
        }
      }
      break;
    case kTargetReport:
      // The report target writes only while the report file is open.
      if (REPORT_OPEN) WRITE_LINE(REPORT_TEXT, text, 0);
      break;
    default:
      break;
  }
}

char FT_GET_CHAR(const LINE_RECORD& line, int16_t i) {
  if (i > kFieldWidth || i <= 0) StopSystemFailure("FT-GET-CHAR (a): ");
  if (i > line.length) StopSystemFailure("FT-GET-CHAR (B): ");
  return line.text[static_cast<size_t>(i) - 1];
}

void FT_GET_FILE_SPEC(const LINE_RECORD& line, FILE_SPEC& spec) {
  spec = EntryOf(line.line_id, "FT-GET-FILE-SPEC: ").spec;
}

int32_t FT_GET_LINE_NUMBER(const LINE_RECORD& line) {
  return FT_FILE_LINES{{}, EntryOf(line.line_id, "FT_GET_LINE_NUMBER: ").first_line_id}.LineNumber(
      line.line_id);
}

FT_FILE_LINES FT_FILE_LINES_OF(int32_t line_id) {
  const FILE_ENTRY& entry = EntryOf(line_id, "FT_FILE_LINES_OF: ");
  const bool last = &entry == &g_table.entries[static_cast<size_t>(g_table.registered - 1)];
  return FT_FILE_LINES{TextOf(entry.spec), entry.first_line_id,
                       last ? g_table.line_counter : entry.last_line_id};
}

void FT_CLEAR_LN(LINE_RECORD& line) {
  line.indent = 0;
  line.length = 0;
  line.line_id = 0;
  line.marker_position = 0;
  line.lead = 0;
}

void FT_KEEP_DIGESTS(bool on) {
  g_keep_digests = on;
}

std::vector<SOURCE_DIGEST> FT_SOURCE_DIGESTS() {
  std::vector<SOURCE_DIGEST> digests;
  for (int k = 0; k < g_table.registered; ++k) {
    const FILE_ENTRY& entry = g_table.entries[static_cast<size_t>(k)];
    if (entry.digested)
      digests.push_back(SOURCE_DIGEST{std::string(TextOf(entry.spec)), entry.digest});
  }
  return digests;
}

std::optional<ContentDigest> FT_MODULE_DIGEST() {
  if (!g_keep_digests) return std::nullopt;
  return g_module_digest;
}

}  // namespace nork
