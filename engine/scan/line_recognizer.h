// Command line recognition: decides for one source line whether it opens a
// stub or slot, ends a stub, continues a command, is a rule of command
// characters, or is plain text. The name that a command line carries is
// gathered, upper-cased, in the string package's collecting buffer; where the
// options begin is noted in the line record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/settings.h"

namespace nork {

enum LINE_CLASS : uint8_t {
  CMD_LINE = 0,      // a command line whose name does not begin with the END string
  END_LINE = 1,      // a command line whose name begins with the END string
  BRACKET_LINE = 2,  // bracketed, but without the command character at both inner ends
  RULE_LINE = 3,     // bracketed, nothing but command characters between the brackets
  PLAIN_LINE = 4,    // too short, or not bracketed at both ends
};

// Travels with a line between the recogniser and its callers.
struct SCAN_RESULT {
  SP_STRING name;         // filled by the stub builder from the collecting buffer
  LINE_CLASS line_class;  // the verdict on the line
  bool marker_seen;       // the current command's option marker has been seen
};

// A command line's name, upper-cased as the scanner collects it, begins with
// the END string (case ignored): the line ends a stub. The one rule for the
// scanner, the run's view and the tools.
inline bool BeginsWithEndString(std::string_view upper_name, const SETTINGS& settings) {
  const std::string_view end = TextOf(settings.END_STRING);
  if (upper_name.size() < end.size()) return false;
  for (size_t j = 0; j < end.size(); ++j) {
    if (upper_name[j] != UP_CASE(end[j])) return false;
  }
  return true;
}

// Where a bracketed line's name is read: from the first character after the
// left bracket's last one (itself when it is not the command character) that
// is not the command character, up to the right bracket. Offsets into the
// line's text, which holds both brackets; a rule holds nothing but command
// characters there and no name.
struct NameSpan {
  size_t begin = 0;
  size_t end = 0;
  bool rule = false;
};
inline NameSpan NameSpanOf(std::string_view text, const SETTINGS& settings) {
  const auto a = static_cast<size_t>(settings.LEFT_COMMENT.length);
  const size_t m = text.size() - static_cast<size_t>(settings.RIGHT_COMMENT.length);
  // Position k (from 1) is text[k - 1]; the scan starts at position a.
  size_t k = a;
  while (k < m && text[k - 1] == settings.COMMAND_CHAR) ++k;
  return NameSpan{k - 1, m, k == m};
}

// Sets up the name characters. Also empties the stub and slot tables, so
// that every run starts from nothing.
void SCAN_LINE_INIT();

// Classifies line, which must be longer than both brackets together unless
// it was cut (FT_LINE_CUT): a cut line that opens like a command line is
// closed before it is classified, whatever its length.
// Collects the name into the buffer (after CMD_LINE, END_LINE, BRACKET_LINE;
// the buffer is empty otherwise), may set the line's marker position and
// result.marker_seen, and records the warnings for half-written command lines.
void SCAN_LINE(SCAN_RESULT& result, LINE_RECORD& line, const SETTINGS& settings);

// Most lines are prose or code: a line whose first character cannot open the
// left bracket and whose last cannot close the right one is plain without a
// warning, and SCAN_LINE would find nothing else; so is a line no longer than
// both brackets together. The test takes what it needs of the settings once,
// for the scanner's loops that ask it of every line.
class PlainTest {
 public:
  explicit PlainTest(const SETTINGS& settings)
      : shortest_(settings.LEFT_COMMENT.length + settings.RIGHT_COMMENT.length),
        both_(settings.LEFT_COMMENT.length > 0 && settings.RIGHT_COMMENT.length > 0),
        left_(settings.LEFT_COMMENT.text[0]),
        right_(LastChar(settings.RIGHT_COMMENT)) {}
  // `text` holds the line's `length` characters.
  bool SurelyPlain(const char* text, int16_t length) const {
    return length <= shortest_ || (both_ && text[0] != left_ && text[length - 1] != right_);
  }
  // Passes over the source lines ahead that hold neither the character that
  // would open the left bracket nor the one that would close the right one:
  // surely plain, also when cut (such a cut line opens no command line and is
  // plain without a warning); returns how many. None without both brackets.
  int32_t PassOverPlainLines() const { return both_ ? FT_SKIP_LINES_WITHOUT(left_, right_) : 0; }

 private:
  int shortest_;
  bool both_;
  char left_;
  char right_;

  static char LastChar(const TEXT_LINE& bracket) {
    return bracket.length > 0 ? bracket.text[static_cast<size_t>(bracket.length) - 1] : '\0';
  }
};

// The class of line as the scanner's callers decide it: PLAIN_LINE without
// a call for a surely plain line that was not cut, SCAN_LINE's verdict
// otherwise.
inline void ClassifyLine(SCAN_RESULT& result, LINE_RECORD& line, const SETTINGS& settings) {
  if (!FT_LINE_CUT(line) &&
      PlainTest(settings).SurelyPlain(line.text.data(), FT_GET_LENGTH(line))) {
    result.line_class = PLAIN_LINE;
  } else {
    SCAN_LINE(result, line, settings);
  }
}

}  // namespace nork
