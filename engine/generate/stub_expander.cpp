#include "engine/generate/stub_expander.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "engine/analysis/circularity_check.h"
#include "engine/generate/source_map.h"
#include "engine/scan/name_spelling.h"
#include "engine/text/line_origin.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"

namespace nork {
namespace {

constexpr std::string_view kOpenSlotsHeader = "The following open slots are found:";
constexpr size_t kFileSpecShown = 80;

// The line writer takes 16-bit indents; nesting never comes near the limit,
// but a value beyond it is held at the limit instead of wrapping.
int16_t WriterIndent(int32_t columns) {
  return static_cast<int16_t>(std::clamp<int32_t>(columns, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// The extra indentation of a record whose INDENT value is `indent_value`.
int32_t IndentFor(SP_STRING indent_value, EXPANSION_STATE& state) {
  if (indent_value.first != state.indent_value.first ||
      indent_value.last != state.indent_value.last) {
    state.indent_value = indent_value;
    state.indent_on = OptionOn(indent_value);
  }
  return state.indent_on ? state.extra : 0;
}

void WriteSegment(ST_SEGMENT seg, int16_t indent, EXPANSION_STATE& state, const STUB& owner,
                  bool command) {
  if (MapRecording()) MapSegment(seg, command, state.generated_lines + 1, indent, owner);
  ST_WRITE_SEG(seg, indent, kTargetModule);
  state.generated_lines += ST_NUMBER_OF_LINES(seg);
}

// The document path a directive names.
std::string DirectivePath(const LINE_RECORD& line, const EXPANSION_STATE& state) {
  FILE_SPEC spec{};
  FT_GET_FILE_SPEC(line, spec);
  if (!state.absolute_paths) return std::string(TextOf(spec));
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(TextOf(spec), ignored);
  return absolute.empty() ? std::string(TextOf(spec)) : absolute.lexically_normal().string();
}

// True when the line follows the document line written last in its document.
bool ContinuesDocument(const LINE_RECORD& line, const EXPANSION_STATE& state) {
  return state.last_line_id != 0 && line.line_id == state.last_line_id + 1 &&
         FT_GET_LINE_NUMBER(line) != 1;
}

// A segment in a module with line directives: each run of records that
// continues the document lines written before it goes out as it is; a
// directive comes before every other.
void WriteWithDirectives(ST_SEGMENT seg, int16_t indent, EXPANSION_STATE& state, const STUB& owner,
                         bool command) {
  LINE_RECORD line{};
  for (int32_t k = seg.first; k <= seg.last;) {
    ST_READ_LN(k, line);
    if (!ContinuesDocument(line, state)) {
      const std::string directive =
          LineDirective(FT_GET_LINE_NUMBER(line), DirectivePath(line, state));
      FT_PUT_TEXT(directive, 0, 0, kTargetModule);
      ++state.generated_lines;
      MapLineDirective(state.generated_lines, line, owner);
    }
    int32_t end = k;
    state.last_line_id = line.line_id;
    while (end < seg.last) {
      ST_READ_LN(end + 1, line);
      if (!ContinuesDocument(line, state)) break;
      ++end;
      state.last_line_id = line.line_id;
    }
    WriteSegment(ST_SEGMENT{static_cast<int16_t>(k), static_cast<int16_t>(end)}, indent, state,
                 owner, command);
    k = end + 1;
  }
}

// Writes a segment of `owner` to the module file and counts its lines; a
// command segment is a copy of command lines.
void WriteCounted(ST_SEGMENT seg, int32_t extra, EXPANSION_STATE& state, const STUB& owner,
                  bool command) {
  if (state.directives && seg.first > 0 && !ST_EMPTY_SEG(seg)) {
    WriteWithDirectives(seg, WriterIndent(extra), state, owner, command);
  } else {
    WriteSegment(seg, WriterIndent(extra), state, owner, command);
  }
}

// INDENT and COMMENT are handed down only where the record has none of its
// own; LINENUMBER always.
void PassDown(const OPTIONS& from, OPTIONS& to) {
  if (SP_EMPTY_STR(to.INDENT_VALUE)) to.INDENT_VALUE = from.INDENT_VALUE;
  if (SP_EMPTY_STR(to.COMMENT_VALUE)) to.COMMENT_VALUE = from.COMMENT_VALUE;
  to.LINENUMBER_FLAG = from.LINENUMBER_FLAG;
}

// True when inserting the filler chain headed by `head` would re-enter a
// stub that is being expanded.
bool ChainOnPath(const STUB* head) {
  for (const STUB* s = head; s != nullptr; s = s->twin) {
    if (s->expanding) return true;
  }
  return false;
}

// The comment that stands for r's command line, at the command's stored indent.
void WriteLineNumber(const STUB& r, int32_t extra, EXPANSION_STATE& state) {
  int32_t first_line = 0;
  int32_t last_line = 0;
  ST_GET_LINE_RANGE(r.command, first_line, last_line);
  FILE_SPEC spec{};
  ST_GET_FILE_SPEC(r.command, spec);
  const std::string text = LineNumberComment(first_line, TextOf(spec), ST_GET_LENGTH(r.command));
  LINE_RECORD line{};
  line.text = MakeText(text);
  line.indent = ST_GET_INDENT(r.command);
  line.length = static_cast<int16_t>(text.size());
  FT_PUT_LN(line, WriterIndent(extra), kTargetModule);
  ++state.generated_lines;
  MapLineNumber(state.generated_lines, r);
}

// Lists one open slot on the terminal and in the report file; the header
// comes before the first open slot of the module.
void ReportOpenSlot(const SLOT& q, EXPANSION_STATE& state) {
  NoteFinding();
  if (state.open_slots == 0) {
    ReportBoth(kOpenSlotsHeader);
    ReportBoth("");
  }
  ST_WRITE_SEG(q.command, 0, kTargetTerminal);
  ReportTerminal("");
  // A slot the cycle check cut has its location in the trace back.
  if (LocationsWanted() && state.settings != nullptr && !WasCut(&q)) {
    const LineOrigin origin = OriginOfSegment(q.command);
    ReportLocation(
        Location{origin.file, origin.line, kSeverityError, OpenSlotText(q, *state.settings)});
  }
  if (REPORT_OPEN) {
    ST_WRITE_SEG(q.command, 0, kTargetReport);
    ReportFile("");
  }
  ++state.open_slots;
}

// A record without a filler: the leading record, an open slot or the end
// record. Its lines go to the module; an open slot that is neither OPTIONAL
// nor the last record is listed. `comments`: r's COMMENT option is on, so the
// record's command lines are written too.
void ExpandUnfilled(const STUB& r, const SLOT& q, bool comments, EXPANSION_STATE& state) {
  const int32_t extra = IndentFor(q.options.INDENT_VALUE, state);
  if (comments) WriteCounted(q.command, extra, state, r, true);
  WriteCounted(q.code, extra, state, r, false);
  if (NeedsFiller(q)) ReportOpenSlot(q, state);
}

// A filled slot: every stub of the filler's twin chain at the slot's column,
// then the slot's own code.
void ExpandFilled(const STUB& r, SLOT& q, EXPANSION_STATE& state) {
  EXPAND_FILLERS(q, state);
  WriteCounted(q.code, IndentFor(q.options.INDENT_VALUE, state), state, r, false);
}

}  // namespace

// The value's first two characters are "ON". Asked for every record written,
// so the two characters are compared where they stand.
bool OptionOn(SP_STRING value) {
  if (SP_EMPTY_STR(value)) return false;
  const std::string_view chars = SP_VIEW(value);
  return chars.size() >= 2 && chars[0] == 'O' && chars[1] == 'N';
}

std::string LineNumberComment(int32_t line_number, std::string_view file_spec,
                              int16_t command_length) {
  std::string text = "(** Line: " + std::to_string(line_number) + "   File: ";
  text += file_spec.substr(0, kFileSpecShown);
  if (static_cast<int>(text.size()) <= command_length - 4) {
    text.resize(static_cast<size_t>(command_length - 3), ' ');
  }
  text += "**)";
  if (text.size() > static_cast<size_t>(kFieldWidth)) text.resize(kFieldWidth);
  return text;
}

std::string LineDirective(int32_t line_number, std::string_view document) {
  std::string text = "#line " + std::to_string(line_number) + " \"";
  for (const char c : document) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (u < 0x20 || u == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", u);
      text += escape;
    } else {
      text += c;
    }
  }
  text += '"';
  return text;
}

std::string OpenSlotText(const SLOT& slot, const SETTINGS& settings) {
  return "open slot: no stub fills '" + NameSpelling(slot.command, slot.name, settings) + "'";
}

void EXPAND_FILLERS(SLOT& q, EXPANSION_STATE& state) {
  const int32_t e0 = state.extra;
  const int32_t column = e0 + ST_GET_INDENT(q.command);
  for (STUB* filler = q.stub; filler != nullptr; filler = filler->twin) {
    PassDown(q.options, filler->options);
    state.extra = column;
    EXPAND_STUB(filler, state);
  }
  state.extra = e0;
}

void EXPAND_STUB(STUB* r, EXPANSION_STATE& state) {
  state.extra -= ST_GET_INDENT(r->command);
  const int32_t own_extra = IndentFor(r->options.INDENT_VALUE, state);
  assert(!r->expanding);  // a chain on the expansion's path is never inserted again
  r->expanding = true;
  MapEnterStub();
  if (r->options.LINENUMBER_FLAG && !state.directives) WriteLineNumber(*r, own_extra, state);
  const bool comments = OptionOn(r->options.COMMENT_VALUE);  // the command lines of r's records
  if (comments) WriteCounted(r->command, own_extra, state, *r, true);
  for (SLOT* q = r->slots; q != nullptr; q = q->next) {
    PassDown(r->options, q->options);
    if (q->stub == nullptr || ChainOnPath(q->stub)) {
      ExpandUnfilled(*r, *q, comments, state);
    } else {
      ExpandFilled(*r, *q, state);
    }
  }
  MapLeaveStub();
  r->expanding = false;
}

}  // namespace nork
