#include "engine/scan/stub_builder.h"

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/scan/option_scanner.h"
#include "engine/text/segment_store.h"
#include "engine/text/string_package.h"

namespace nork {
namespace {

// The working values of one call.
struct Build {
  STUB_LIST& list;
  const SETTINGS& settings;
  PlainTest plain;
  LINE_RECORD line;
  SCAN_RESULT result;
  SLOT* slot = nullptr;  // the current slot record
  BUILD_STATE state = STUB_HEADER;
  bool done = false;

  STUB* stub() const { return list.last; }
};

// The collected name, joined onto name.
void JoinName(Build& b, SP_STRING& name) {
  SP_BUFFER_TO_STR(b.result.name);
  SP_CONC_STR(name, b.result.name);
}

void NewStubFromLine(Build& b) {
  STUB* stub = NewStub();
  if (b.list.last == nullptr) {
    b.list.first = stub;
  } else {
    b.list.last->next = stub;
  }
  b.list.last = stub;
  ST_PUT_SEG(b.line, stub->command);
  JoinName(b, stub->name);
  b.slot = nullptr;
  b.state = STUB_HEADER;
}

// A slot record behind the current one, without name or command.
SLOT* AppendSlot(Build& b) {
  SLOT* slot = NewSlot();
  if (b.slot == nullptr) {
    b.stub()->slots = slot;
  } else {
    b.slot->next = slot;
  }
  b.slot = slot;
  return slot;
}

void NewSlotFromLine(Build& b) {
  SLOT* slot = AppendSlot(b);
  ST_PUT_SEG(b.line, slot->command);
  JoinName(b, slot->name);
  b.state = SLOT_HEADER;
}

void ScanOptions(Build& b, OPTIONS& options, ST_SEGMENT command) {
  SCAN_OPTIONS(options, command, b.settings, b.state);
  b.result.marker_seen = false;
}

// The options of the record whose command or code is open: the stub in its
// header, the current slot record afterwards.
void ScanOpenRecord(Build& b) {
  if (b.state == STUB_HEADER) {
    ScanOptions(b, b.stub()->options, b.stub()->command);
  } else {
    ScanOptions(b, b.slot->options, b.slot->command);
  }
}

void OnCommandLine(Build& b) {
  ScanOpenRecord(b);
  if (b.stub()->options.QUICK_FLAG) {
    NewStubFromLine(b);
    b.stub()->in_quick_chain = true;
  } else {
    NewSlotFromLine(b);
  }
}

void OnEndLine(Build& b) {
  ScanOpenRecord(b);
  SP_BUFFER_TO_STR(b.result.name);
  b.done = true;
  b.state = ENDED;
  SLOT* end = AppendSlot(b);
  b.stub()->ended = true;
  ScanOptions(b, end->options, end->command);  // still empty: the END line's options stay unread
  ST_PUT_SEG(b.line, end->command);
  SP_CONC_STR(end->name, b.result.name);
}

void OnBracketLine(Build& b) {
  if (b.state == STUB_HEADER) {
    ST_PUT_LN(b.line, b.stub()->command);
    JoinName(b, b.stub()->name);
  } else if (b.state == SLOT_HEADER) {
    ST_PUT_LN(b.line, b.slot->command);
    JoinName(b, b.slot->name);
  } else {
    DIAGNOST_ENTRY(kWarning, tags::kBracketedCodeLine, b.line, kEmptySegment, MakeTextLine(""));
  }
}

void OnRuleLine(Build& b) {
  if (b.state == STUB_HEADER) {
    ST_PUT_LN(b.line, b.stub()->command);
  } else if (b.state == SLOT_HEADER) {
    ST_PUT_LN(b.line, b.slot->command);
  } else {
    ST_PUT_LN(b.line, b.slot->code);
  }
}

void OnPlainLine(Build& b) {
  // A cut line kept as blank was not blank in its document.
  const bool blank_ends_stub = FT_GET_LENGTH(b.line) == 0 && !FT_LINE_CUT(b.line);
  if (b.state == STUB_HEADER) {
    ScanOptions(b, b.stub()->options, b.stub()->command);
    if (b.stub()->options.QUICK_FLAG && blank_ends_stub) {
      b.done = true;
      return;
    }
    ST_PUT_SEG(b.line, AppendSlot(b)->code);  // the leading record
    b.state = CODE;
  } else if (b.state == SLOT_HEADER) {
    ST_PUT_SEG(b.line, b.slot->code);
    b.state = CODE;
  } else if (b.stub()->options.QUICK_FLAG && blank_ends_stub) {
    ScanOptions(b, b.slot->options, b.slot->command);
    b.done = true;
  } else {
    ST_PUT_LN(b.line, b.slot->code);
  }
}

void OnLine(Build& b) {
  switch (b.result.line_class) {
    case CMD_LINE:
      OnCommandLine(b);
      break;
    case END_LINE:
      OnEndLine(b);
      break;
    case BRACKET_LINE:
      OnBracketLine(b);
      break;
    case RULE_LINE:
      OnRuleLine(b);
      break;
    case PLAIN_LINE:
      OnPlainLine(b);
      break;
  }
}

// A line of code, the most common line of a stub, goes to the store as it
// was read, without a line record: a surely plain line in the code of a slot
// that is neither cut nor the blank line that ends a quick stub.
bool StoredAsRead(Build& b, const SOURCE_LINE& source) {
  if (b.state != CODE || source.cut || !b.plain.SurelyPlain(source.kept.data(), source.length) ||
      (source.length == 0 && b.stub()->options.QUICK_FLAG)) {
    return false;
  }
  ST_PUT_LN(source, b.slot->code);
  return true;
}

// The file ended inside the stub.
void OnEndOfSource(Build& b) {
  ScanOpenRecord(b);
  if (!b.stub()->options.QUICK_FLAG) {
    LINE_RECORD no_line = b.line;  // the diagnostic stands at the command, not at a line
    FT_CLEAR_LN(no_line);
    DIAGNOST_ENTRY(kWarning, tags::kStubWithoutEnd, no_line, b.stub()->command, MakeTextLine(""));
  }
}

// A line of the stub that lost characters beyond its first 132: only those
// are stored, which the author must know. A line whose kept part is blank is
// shown as one blank, since a diagnostic points only at a line with text.
void ReportCutLine(const LINE_RECORD& line, LINE_CLASS line_class) {
  if (!FT_LINE_CUT(line)) return;
  const bool command =
      line_class == CMD_LINE || line_class == END_LINE || line_class == BRACKET_LINE;
  LINE_RECORD shown = line;
  if (FT_GET_LENGTH(shown) == 0) {
    shown.text[0] = ' ';
    shown.length = 1;
  }
  DIAGNOST_ENTRY(kError, command ? tags::kLongCommandLine : tags::kLongCodeLine, shown,
                 kEmptySegment, MakeTextLine(""));
}

}  // namespace

void BUILD_C_S(STUB_LIST& list, const SETTINGS& settings, const LINE_RECORD& line,
               SCAN_RESULT result) {
  Build b{list, settings, PlainTest(settings), line, result};
  ReportCutLine(b.line, CMD_LINE);
  NewStubFromLine(b);
  SOURCE_LINE source;  // FT_READ_LN sets every field
  while (!b.done && !FT_END_OF_SOURCE()) {
    FT_READ_LN(source);
    if (StoredAsRead(b, source)) continue;
    FT_FILL_LN(source, b.line);
    ClassifyLine(b.result, b.line, settings);
    ReportCutLine(b.line, b.result.line_class);
    OnLine(b);
  }
  if (!b.done) OnEndOfSource(b);
}

}  // namespace nork
