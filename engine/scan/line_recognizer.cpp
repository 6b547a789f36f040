#include "engine/scan/line_recognizer.h"

#include <algorithm>
#include <array>

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/scan/stub_tables.h"

namespace nork {
namespace {

// Period, digits and letters.
std::array<bool, 256> g_name_set{};

bool InNameSet(char c) {
  return g_name_set[static_cast<unsigned char>(c)];
}

// FT_GET_CHAR with its check inline: positions 1 to the line's length are
// read directly, any other position goes to FT_GET_CHAR, which stops the run.
inline char CharAt(const LINE_RECORD& line, int16_t i) {
  if (i <= 0 || i > line.length) return FT_GET_CHAR(line, i);
  return line.text[static_cast<size_t>(i) - 1];
}

// UP_CASE, inline for the name scan.
inline char UpCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void Warn(std::string_view tag, const LINE_RECORD& line) {
  DIAGNOST_ENTRY(kWarning, tag, line, kEmptySegment, MakeTextLine(""));
}

// Positions first..first+len-1 of line equal the bracket's characters.
bool MatchesAt(const LINE_RECORD& line, int16_t first, const TEXT_LINE& bracket) {
  for (int16_t j = 0; j < bracket.length; ++j) {
    if (CharAt(line, static_cast<int16_t>(first + j)) != bracket.text[j]) return false;
  }
  return true;
}

// Appends the name characters of positions k..m to the collecting buffer
// until the first option marker, whose position goes into the line.
void ScanName(SCAN_RESULT& result, LINE_RECORD& line, int16_t k, int16_t m,
              const SETTINGS& settings) {
  for (int16_t i = k; i <= m && !result.marker_seen; ++i) {
    const char c = CharAt(line, i);
    if (c == settings.OPTION_MARKER) {
      result.marker_seen = true;
      line.marker_position = i;
    } else if (InNameSet(c)) {
      SP_ADD_BUFFER_CHAR(UpCase(c));
    }
  }
}

// The collected name begins with the END string, case ignored.
bool BeginsWithEndString(const SETTINGS& settings) {
  for (int16_t j = 1; j <= settings.END_STRING.length; ++j) {
    if (UP_CASE(SP_GET_BUFFER_CHAR(j)) != UP_CASE(settings.END_STRING.text[j - 1])) return false;
  }
  return true;
}

}  // namespace

void SCAN_LINE_INIT() {
  g_name_set.fill(false);
  for (int c = 0; c < 256; ++c) g_name_set[c] = IsNameChar(static_cast<char>(c));
  ResetStubTables();
}

void SCAN_LINE(SCAN_RESULT& result, LINE_RECORD& line, const SETTINGS& settings) {
  SP_CLEAR_BUFFER();
  const int16_t a = settings.LEFT_COMMENT.length;
  const int16_t b = settings.RIGHT_COMMENT.length;
  int16_t n = FT_GET_LENGTH(line);
  if (n < a + b) {
    result.line_class = PLAIN_LINE;
    return;
  }
  const bool left = MatchesAt(line, 1, settings.LEFT_COMMENT);
  // A line cut at 132 characters that opens like a command line is read as
  // one: its command character and closing bracket, lost with the rest of the
  // line, are put back at the end of what was kept (over its last characters
  // when the line is full).
  // The stub builder reports the line as too long.
  if (left && FT_LINE_CUT(line) &&
      CharAt(line, static_cast<int16_t>(a + 1)) == settings.COMMAND_CHAR &&
      !MatchesAt(line, static_cast<int16_t>(n - b + 1), settings.RIGHT_COMMENT)) {
    n = static_cast<int16_t>(std::min<int>(n, kFieldWidth - 1 - b));
    line.text[static_cast<size_t>(n)] = settings.COMMAND_CHAR;
    std::copy_n(settings.RIGHT_COMMENT.text.begin(), b, line.text.begin() + n + 1);
    n = static_cast<int16_t>(n + 1 + b);
    line.length = n;
  }
  const int16_t m = static_cast<int16_t>(n - b);
  const bool right = MatchesAt(line, static_cast<int16_t>(m + 1), settings.RIGHT_COMMENT);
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

  int16_t k = a;
  while (k < m && CharAt(line, k) == settings.COMMAND_CHAR) ++k;
  if (k == m) {
    result.line_class = RULE_LINE;
    return;
  }

  if (well_formed) result.marker_seen = false;
  ScanName(result, line, k, m, settings);
  if (!well_formed) {
    result.line_class = BRACKET_LINE;
    return;
  }
  result.line_class = BeginsWithEndString(settings) ? END_LINE : CMD_LINE;
}

void ClassifyLine(SCAN_RESULT& result, LINE_RECORD& line, const SETTINGS& settings) {
  if (FT_GET_LENGTH(line) > settings.LEFT_COMMENT.length + settings.RIGHT_COMMENT.length) {
    SCAN_LINE(result, line, settings);
  } else {
    result.line_class = PLAIN_LINE;
  }
}

}  // namespace nork
