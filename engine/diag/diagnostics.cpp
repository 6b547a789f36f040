/*
 * Keeps up to 100 diagnostics in one static state and prints them as a block-by-block listing.
 * DIAGNOST_INIT has to run first, since it loads the message texts that the later steps look up by
 * tag. Each DIAGNOST_ENTRY then stores a record with its place, its argument and a sort key, but
 * no message text. DIAGNOST_EXIT sorts the records, joins each with its message, and writes the
 * blocks, the total and, when wanted, one location per record. If the message file can't be
 * opened, a flag turns both storing and printing off.
 */
#include "engine/diag/diagnostics.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "engine/diag/message_file.h"
#include "engine/text/line_origin.h"
#include "engine/text/report.h"
#include "settings/file_access.h"

namespace nork {
namespace {

// Also the size of the record array, so a record may be stored only while the count is below it.
constexpr int kMaxDiagnostics = 100;

struct DIAGNOSTIC_RECORD {
  uint8_t diagnostic_class;
  LocationTag tag;
  LINE_RECORD line;
  ST_SEGMENT segment;
  TEXT_LINE text;  // the argument
  // Sort key for DIAGNOST_EXIT, taken from the segment if there is one, otherwise from the line.
  int32_t line_id;
};

// The package state; DIAGNOST_INIT resets all of it.
struct DiagnosticsState {
  MessageTable messages;
  std::array<DIAGNOSTIC_RECORD, kMaxDiagnostics> records;
  int count = 0;  // 101 once the overflow notice has been printed
  // Set when the message file could not be opened; DIAGNOST_ENTRY then stores nothing and
  // DIAGNOST_EXIT prints nothing.
  bool no_diagnostics = false;
};

// Constant-initialised, so that the start of the program writes none of the
// records: a run without diagnostics never touches their memory.
constinit DiagnosticsState g_diag{};

std::string_view TagText(const LocationTag& tag) {
  return {tag.data(), tag.size()};
}

// Each word is padded to eight characters, so the text after it starts in the same column. A class
// other than warning or error reads as a failure.
std::string_view ClassWord(uint8_t diagnostic_class) {
  switch (diagnostic_class) {
    case kWarning:
      return "Warning ";
    case kError:
      return "Error   ";
    default:
      return "Failure ";
  }
}

// n right-aligned in `width` columns, wider when it needs more.
std::string Aligned(int32_t n, size_t width) {
  // With width 4, 7 becomes three blanks and "7", while 12345 stays whole at five characters.
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// The message with every '@' replaced by the argument, and one blank after it.
std::string MessageLine(const MESSAGE_RECORD& message, const TEXT_LINE& argument) {
  std::string line;
  // count is one more than the text length, so the loop also copies the blank behind the text.
  // With the text "no stub @" count is 10, and the argument "foo" gives "no stub foo" plus one
  // blank.
  for (int i = 0; i < message.count; ++i) {
    const char c = message.text[static_cast<size_t>(i)];
    if (c == '@') {
      line += TextOf(argument);
    } else {
      line += c;
    }
  }
  return line;
}

void WriteSegmentPlace(const DIAGNOSTIC_RECORD& record) {
  int32_t first_line = 0;
  int32_t last_line = 0;
  ST_GET_LINE_RANGE(record.segment, first_line, last_line);
  FILE_SPEC spec{};
  ST_GET_FILE_SPEC(record.segment, spec);
  ReportBoth(std::string(ClassWord(record.diagnostic_class)) + " between the lines " +
             Aligned(first_line, 2) + " and " + Aligned(last_line, 2) +
             " of file: " + std::string(TextOf(spec)));
  ReportBoth("Source lines:");
  ReportBoth("");
  ST_WRITE_SEG(record.segment, 0, kTargetTerminal);
  // The segment is written once per target, so the report needs its own check that it is open.
  if (REPORT_OPEN) ST_WRITE_SEG(record.segment, 0, kTargetReport);
  ReportBoth("");
}

void WriteLinePlace(const DIAGNOSTIC_RECORD& record) {
  FILE_SPEC spec{};
  FT_GET_FILE_SPEC(record.line, spec);
  ReportBoth(std::string(ClassWord(record.diagnostic_class)) + "in line " +
             Aligned(FT_GET_LINE_NUMBER(record.line), 4) +
             " of file :" + std::string(TextOf(spec)));
  FT_PUT_LN(record.line, 0, kTargetTerminal);
  if (REPORT_OPEN) FT_PUT_LN(record.line, 0, kTargetReport);
}

void WriteBlock(const DIAGNOSTIC_RECORD& record) {
  const MESSAGE_RECORD* message = FindMessage(g_diag.messages, record.tag);
  // Without a text for the tag, the block names the tag itself in place of the source place and
  // message.
  if (message == nullptr) {
    ReportBoth("system error DIAGNOST_EXIT  ..... call maintenance");
    ReportBoth("Not able to generate diagnostic message.");
    ReportBoth(std::string("DIAGNOST_EXIT was called by : ") + std::string(TagText(record.tag)));
  } else {
    if (ST_EMPTY_SEG(record.segment)) {
      WriteLinePlace(record);
    } else {
      WriteSegmentPlace(record);
    }
    ReportBoth(MessageLine(*message, record.text));
  }
  ReportBoth("");
  ReportBoth(RuleLine());
}

// The diagnostic as a location: at its segment's first line or at its line,
// with the message text.
void TellLocation(const DIAGNOSTIC_RECORD& record) {
  const LineOrigin origin =
      ST_EMPTY_SEG(record.segment) ? OriginOfLine(record.line) : OriginOfSegment(record.segment);
  const MESSAGE_RECORD* message = FindMessage(g_diag.messages, record.tag);
  std::string text = message != nullptr ? MessageLine(*message, record.text)
                                        : "no message for " + std::string(TagText(record.tag));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  ReportLocation(Location{origin.file, origin.line,
                          record.diagnostic_class == kWarning ? kSeverityWarning : kSeverityError,
                          std::move(text)});
}

void WriteTotal(int count) {
  ReportBoth("Diagnostics TOTAL of: " + std::to_string(count) +
             (count == 1 ? " error or warning detected." : " errors or warnings detected."));
  ReportBoth("");
  ReportBoth(BannerLine("End of diagnostics"));
  ReportBoth("");
}

// Stores a diagnostic as record count + 1; a diagnostic that points at
// nothing is refused on the terminal.
void Record(uint8_t diagnostic_class, const LocationTag& tag, const LINE_RECORD& line,
            ST_SEGMENT segment, const TEXT_LINE& text) {
  // A segment is enough by itself; the line's length matters only when the segment is empty. A
  // refused diagnostic leaves count unchanged and so uses no slot.
  const bool no_segment = ST_EMPTY_SEG(segment);
  if (no_segment && FT_GET_LENGTH(line) < 1) {
    ReportTerminal("Internal error DIAG (1)... Call maintenance");
    ReportTerminal(std::string("Troubles caused by an error detected by:  ") +
                   std::string(TagText(tag)));
    return;
  }
  // Relies on the caller having checked that count is below 100; the index is not checked here.
  DIAGNOSTIC_RECORD& record = g_diag.records[static_cast<size_t>(g_diag.count)];
  record = {diagnostic_class, tag, line, segment, text, 0};
  record.line_id = no_segment ? FT_GET_LINE_ID(line) : ST_GET_LINE_ID(segment);
  ++g_diag.count;
}

void OverflowNotice() {
  const std::string count = std::to_string(g_diag.count);
  ReportTerminal("NORK detected more then " + count + " errors");
  ReportTerminal("Only first " + count + " diagnostic messages will be generated");
  // Moving count from 100 to 101 makes the notice appear once: later entries match neither branch
  // in DIAGNOST_ENTRY and are dropped silently.
  g_diag.count = kMaxDiagnostics + 1;
}

}  // namespace

void DIAGNOST_INIT() {
  g_diag.no_diagnostics = false;
  // Old records stay in the array; a count of zero puts them out of reach.
  g_diag.count = 0;
  g_diag.messages = MessageTable{};
  for (MESSAGE_RECORD& record : g_diag.messages.records) record.tag = MakeTag("");
  FILE_SPEC name{};
  TextReader file;
  bool ok = false;
  int16_t code = -1;
  Text132 message = BlankText();
  // If the name does not fit, the open is skipped and ok stays false, so this case ends in the
  // same branch as a failed open.
  if (MessageFileName(name)) OPEN_FILE(file, name, ok, code, message);
  if (!ok || code != 0) {
    g_diag.no_diagnostics = true;
    ReportTerminal("Error message file (logical name: NORK_MSG) not found.");
    ReportTerminal("NoRK will continue without diagnostics");
    ReportTerminal("");
    return;
  }
  ReadMessageFile(file, g_diag.messages);
  CLOSE_FILE(file, code);
}

void DIAGNOST_ENTRY(uint8_t diagnostic_class, std::string_view tag, const LINE_RECORD& line,
                    ST_SEGMENT segment, const TEXT_LINE& text) {
  // Comes before the early return and the limit check, so errors and failures are noted even when
  // no record is kept. Warnings are not noted.
  if (diagnostic_class >= kError) NoteFinding();
  if (g_diag.no_diagnostics) return;
  if (g_diag.count < kMaxDiagnostics) {
    Record(diagnostic_class, MakeTag(tag), line, segment, text);
  } else if (g_diag.count == kMaxDiagnostics) {
    OverflowNotice();
  }
}

void DIAGNOST_EXIT() {
  if (g_diag.no_diagnostics) return;
  // Brings the overflow mark 101 back to 100, the number of records really stored; the total
  // printed below is therefore at most 100.
  const int count = std::min(g_diag.count, kMaxDiagnostics);
  g_diag.count = count;
  auto begin = g_diag.records.begin();
  // Stable, so diagnostics with the same line id keep the order in which they were entered.
  std::stable_sort(
      begin, begin + count,
      [](const DIAGNOSTIC_RECORD& a, const DIAGNOSTIC_RECORD& b) { return a.line_id < b.line_id; });
  if (count == 0) return;
  ReportBoth(BannerLine("Diagnostics"));
  for (auto it = begin; it != begin + count; ++it) WriteBlock(*it);
  WriteTotal(count);
  // Locations follow in a second pass, after the whole listing, in the same sorted order.
  if (LocationsWanted()) {
    for (auto it = begin; it != begin + count; ++it) TellLocation(*it);
  }
}

}  // namespace nork
