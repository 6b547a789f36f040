#include "engine/scan/line_recognizer.h"

#include <algorithm>
#include <array>

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/scan/stub_tables.h"

namespace nork {
namespace {

// For every character: itself upper-cased when it is a name character
// (period, digits, letters), NUL otherwise.
std::array<char, 256> g_name_char{};

// FT_GET_CHAR with its check inline: positions 1 to the line's length are
// read directly, any other position goes to FT_GET_CHAR, which stops the run.
inline char CharAt(const LINE_RECORD& line, int16_t i) {
  if (i <= 0 || i > line.length) return FT_GET_CHAR(line, i);
  return line.text[static_cast<size_t>(i) - 1];
}

void Warn(std::string_view tag, const LINE_RECORD& line) {
  DIAGNOST_ENTRY(kWarning, tag, line, kEmptySegment, MakeTextLine(""));
}

// The characters of `text` from index `at` on equal the bracket's; `text` is
// long enough to hold it there. Most lines differ in their first character.
bool MatchesAt(std::string_view text, size_t at, const TEXT_LINE& bracket) {
  for (size_t j = 0; j < static_cast<size_t>(bracket.length); ++j) {
    if (text[at + j] != bracket.text[j]) return false;
  }
  return true;
}

// Collects the name characters of `span` (positions k..m of line, k >= 1)
// up to the first option marker, whose position goes into the line. The
// collected name, upper-cased, goes to the collecting buffer, which was empty.
// True when the name begins with the END string.
bool ScanName(SCAN_RESULT& result, LINE_RECORD& line, std::string_view span, int16_t k,
              const SETTINGS& settings) {
  const size_t marker = span.find(settings.OPTION_MARKER);
  // Gathered here first (span holds at most a line's characters), then
  // handed to the buffer at once.
  Text132 name;
  size_t length = 0;
#pragma GCC unroll 4
  for (const char c : span.substr(0, marker)) {
    const char upper = g_name_char[static_cast<unsigned char>(c)];
    name[length] = upper;
    length += upper != '\0' ? 1 : 0;
  }
  SP_ADD_BUFFER_TEXT(std::string_view(name.data(), length));
  if (marker != std::string_view::npos) {
    result.marker_seen = true;
    line.marker_position = static_cast<int16_t>(k + static_cast<int16_t>(marker));
  }
  return BeginsWithEndString(std::string_view(name.data(), length), settings);
}

// A line cut at 132 characters that opens like a command line is read as one,
// however little of it was kept: its command character and closing bracket,
// lost with the rest of the line, are put back at the end of what was kept
// (over its last characters when the line is full). The stub builder reports
// the line as too long.
void RepairCutCommandLine(LINE_RECORD& line, const SETTINGS& settings) {
  const int16_t a = settings.LEFT_COMMENT.length;
  const int16_t b = settings.RIGHT_COMMENT.length;
  const int16_t n = FT_GET_LENGTH(line);
  const std::string_view text(line.text.data(), static_cast<size_t>(n));
  if (n <= a || !MatchesAt(text, 0, settings.LEFT_COMMENT) ||
      text[static_cast<size_t>(a)] != settings.COMMAND_CHAR ||
      (n >= a + b && MatchesAt(text, static_cast<size_t>(n - b), settings.RIGHT_COMMENT))) {
    return;
  }
  const int16_t kept = static_cast<int16_t>(std::min<int>(n, kFieldWidth - 1 - b));
  line.text[static_cast<size_t>(kept)] = settings.COMMAND_CHAR;
  std::copy_n(settings.RIGHT_COMMENT.text.begin(), b, line.text.begin() + kept + 1);
  line.length = static_cast<int16_t>(kept + 1 + b);
  line.lead = 0;  // its end may now stand where leading whitespace was kept
}

}  // namespace

void SCAN_LINE_INIT() {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    g_name_char[static_cast<size_t>(c)] = IsNameChar(ch) ? UP_CASE(ch) : '\0';
  }
  ResetStubTables();
}

void SCAN_LINE(SCAN_RESULT& result, LINE_RECORD& line, const SETTINGS& settings) {
  SP_CLEAR_BUFFER();
  const int16_t a = settings.LEFT_COMMENT.length;
  const int16_t b = settings.RIGHT_COMMENT.length;
  const bool cut = FT_LINE_CUT(line);
  if (cut) RepairCutCommandLine(line, settings);  // before the length test: it lengthens
  const int16_t n = FT_GET_LENGTH(line);
  // A cut line no longer than both brackets is plain, as the callers take
  // such a line that was not cut.
  if (n < a + b || (cut && n == a + b)) {
    result.line_class = PLAIN_LINE;
    return;
  }
  const int16_t m = static_cast<int16_t>(n - b);
  // Position i is text[i - 1]; both brackets lie inside it, since n >= a + b.
  const std::string_view text(line.text.data(), static_cast<size_t>(n));
  const bool left = MatchesAt(text, 0, settings.LEFT_COMMENT);
  const bool right = MatchesAt(text, static_cast<size_t>(m), settings.RIGHT_COMMENT);
  if (!left || !right) {
    if (left) Warn(tags::kNoRightBracket, line);
    if (right) Warn(tags::kNoLeftBracket, line);
    result.line_class = PLAIN_LINE;
    return;
  }

  const bool c1 = CharAt(line, static_cast<int16_t>(a + 1)) == settings.COMMAND_CHAR;
  const bool c2 = CharAt(line, m) == settings.COMMAND_CHAR;
  const bool well_formed = c1 && c2;
  if (c2 && !c1) Warn(tags::kNoLeftCommandChar, line);
  if (c1 && !c2) Warn(tags::kNoRightCommandChar, line);

  if (!well_formed && result.marker_seen) {
    result.line_class = BRACKET_LINE;  // continues the options of the current command
    return;
  }

  const NameSpan span = NameSpanOf(text, settings);
  if (span.rule) {
    result.line_class = RULE_LINE;
    return;
  }

  // Here marker_seen is false: a well-formed line starts a new command, and a
  // bracketed one with the marker seen has returned above.
  result.marker_seen = false;
  const bool ends = ScanName(result, line, text.substr(span.begin, span.end - span.begin),
                             static_cast<int16_t>(span.begin + 1), settings);
  if (!well_formed) {
    result.line_class = BRACKET_LINE;
    return;
  }
  result.line_class = ends ? END_LINE : CMD_LINE;
}

}  // namespace nork
