/*
 * Reads the options of a stored command into an OPTIONS record, working as a small state machine
 * over the command's lines. A marker opens a keyword: a flag is set at once, while a valued
 * keyword waits in pending_ until a value is accepted or the keyword is given up, which may happen
 * on a later line. Once the lines are read, Finish reports a keyword still waiting, clears options
 * that the kind of command may not carry and settles conflicting roles. The lookup tables are
 * shared by all scans and filled by SCAN_OPTIONS_INIT, which must run before any scan or lookup.
 */
#include "engine/scan/option_scanner.h"

#include <string>
#include <string_view>

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/scan/option_table.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"

namespace nork {
namespace {

// A row of the keyword table, or kNone.
using Keyword = int;
constexpr Keyword kNone = -1;
// If the COMMENT row were renamed, this would become kNone and the build would stop here, instead
// of the language-name check in ReadWordValue quietly never applying.
constexpr Keyword kComment = OptionIndex("COMMENT");
static_assert(kComment != kNone);

constexpr const OptionKeyword& Row(Keyword k) {
  return kOptionKeywords[static_cast<size_t>(k)];
}

std::array<KEYWORD, kOptionKeywordCount> g_keyword_table;
// Indexed through unsigned char, because a plain char may be negative. The double quote counts as
// a word character, so the skipping loops stop at an opening quote; it also means that #FILE"a" is
// read as one unknown keyword, FILE"a".
std::array<bool, 256> g_word_chars{};
std::array<TEXT_LINE, 3> g_language_names;
OPTIONS g_default_options;

KEYWORD MakeKeyword(std::string_view text) {
  KEYWORD k;
  k.fill(' ');
  for (size_t i = 0; i < text.size() && i < k.size(); ++i) k[i] = text[i];
  return k;
}

// The characters of a keyword buffer before its first blank.
int WordLength(const KEYWORD& word) {
  int n = 0;
  while (n < kKeywordWidth && word[n] != ' ') ++n;
  return n;
}

std::string_view WordText(const KEYWORD& word) {
  return std::string_view(word.data(), static_cast<size_t>(WordLength(word)));
}

// The keyword that word selects, or kNone; count tells how many matched.
Keyword FindKeyword(const KEYWORD& word, int& count) {
  const int n = WordLength(word);
  count = 0;
  Keyword found = kNone;
  // ReadOption keeps only the first 15 characters of a word, so a buffer without a blank may be
  // the head of something longer and cannot be trusted as an abbreviation.
  if (n == kKeywordWidth) return found;
  for (int j = 0; j < kOptionKeywordCount; ++j) {
    bool match = true;
    for (int i = 0; i < n && match; ++i) {
      // Table entries are blank-padded, so a word longer than the keyword fails on a blank:
      // QUICKER compares E with the blank after QUICK. An empty word compares nothing and matches
      // all twelve rows, which makes it ambiguous.
      match = UP_CASE(g_keyword_table[j][i]) == UP_CASE(word[i]);
    }
    if (!match) continue;
    // A full name gets no preference over a longer keyword that begins with it, so no keyword may
    // be a prefix of another or it could never be selected.
    if (++count == 1) found = j;
  }
  return found;
}

// k must be a valued keyword: a flag row has a null field pointer, and kNone is no row at all.
SP_STRING& FieldOf(OPTIONS& o, Keyword k) {
  return o.*Row(k).field;
}

bool IsLanguageName(const TEXT_LINE& value) {
  for (const TEXT_LINE& name : g_language_names) {
    if (value == name) return true;
  }
  return false;
}

// Only the beginning is tested, so ONCE and OFFSET pass and are stored whole. The value must
// already be in upper case.
bool IsOnOrOff(const TEXT_LINE& value) {
  const std::string_view v = TextOf(value);
  return v.substr(0, 2) == "ON" || v.substr(0, 3) == "OFF";
}

// One call of SCAN_OPTIONS: the command being read, the line in hand and
// the keyword that waits for its value.
class OptionScan {
 public:
  OptionScan(OPTIONS& options, ST_SEGMENT command, const SETTINGS& settings)
      : options_(options), command_(command), settings_(settings) {
    FT_CLEAR_LN(no_line_);
  }

  void ReadCommand();
  void Finish(int16_t kind);

 private:
  char At(int16_t i) const { return FT_GET_CHAR(line_, i); }
  bool IsWord(char c) const { return g_word_chars[static_cast<unsigned char>(c)]; }
  bool IsMarker(char c) const { return c == settings_.OPTION_MARKER; }

  void ReadLine();
  void ReadOption();
  void ReadValue();
  void ReadFileName();
  void ReadWordValue();
  void RejectFileWord();
  void SkipToMarker();
  void Drop(Keyword k);
  void Report(uint8_t diagnostic_class, std::string_view tag, std::string_view argument);

  OPTIONS& options_;
  ST_SEGMENT command_;
  const SETTINGS& settings_;
  LINE_RECORD line_{};
  LINE_RECORD no_line_{};
  int16_t pos_ = 0;
  int16_t stop_ = 0;
  Keyword pending_ = kNone;
  bool on_keyword_line_ = false;  // the pending keyword stands on the line in hand
};

void OptionScan::Report(uint8_t diagnostic_class, std::string_view tag, std::string_view argument) {
  DIAGNOST_ENTRY(diagnostic_class, tag, no_line_, command_, MakeTextLine(argument));
}

void OptionScan::SkipToMarker() {
  while (pos_ < stop_ && !IsMarker(At(pos_))) ++pos_;
}

// Empties the keyword's field and forgets the keyword.
void OptionScan::Drop(Keyword k) {
  SP_INIT_STR(FieldOf(options_, k));
  pending_ = kNone;
}

void OptionScan::ReadCommand() {
  ST_GET_FIRST_LN(command_, line_);
  while (FT_GET_LINE_ID(line_) != 0) {
    ReadLine();
    // pending_ survives the step to the next line but this flag does not, which is how a late
    // value gets the tags for following lines.
    on_keyword_line_ = false;
    ST_GET_LN(line_);
  }
}

void OptionScan::ReadLine() {
  const int16_t marker = FT_GET_MARKER_POS(line_);
  // Positions count from 1: behind a left bracket of 3 characters, a line without a marker is read
  // from position 4.
  pos_ = marker != 0 ? marker : static_cast<int16_t>(settings_.LEFT_COMMENT.length + 1);
  // An exclusive bound: with 20 characters and a right bracket of 3, stop_ is 17 and the loops on
  // stop_ look no further than 16.
  stop_ = static_cast<int16_t>(FT_GET_LENGTH(line_) - settings_.RIGHT_COMMENT.length);
  while (pos_ < stop_) {
    while (pos_ < stop_ && !IsMarker(At(pos_)) && !IsWord(At(pos_))) ++pos_;
    if (pos_ >= stop_) break;
    const char c = At(pos_);
    if (IsMarker(c)) {
      ReadOption();
    } else if (pending_ != kNone) {
      ReadValue();
    } else {
      // Only the first character is reported, and the skip keeps the rest of the text up to the
      // next marker from being reported again: #QUICK LINENUMBER gives one error, with L.
      Report(kError, tags::kWordWithoutMarker, std::string_view(&c, 1));
      SkipToMarker();
    }
  }
}

void OptionScan::ReadOption() {
  if (pending_ != kNone) {
    Report(kError, tags::kOptionWithoutValue, Row(pending_).name);
    pending_ = kNone;
  }
  ++pos_;
  while (pos_ < stop_ && !IsWord(At(pos_)) && !IsMarker(At(pos_))) ++pos_;
  KEYWORD word = MakeKeyword("");
  const int16_t length = FT_GET_LENGTH(line_);
  // Runs to the end of the line rather than to stop_, so a keyword whose last letter stands at
  // stop_ is read whole. Characters past the fifteenth are consumed but not kept.
  for (int count = 0; pos_ <= length && IsWord(At(pos_)); ++pos_, ++count) {
    if (count < kKeywordWidth) word[count] = At(pos_);
  }
  int matches = 0;
  const Keyword k = FindKeyword(word, matches);
  if (matches != 1) {
    Report(kError, matches > 1 ? tags::kAmbiguousOption : tags::kUnknownOption, WordText(word));
    SkipToMarker();
    return;
  }
  if (const auto flag = Row(k).flag) {
    options_.*flag = true;
    return;
  }
  // A valued keyword given again starts its value afresh.
  SP_INIT_STR(FieldOf(options_, k));
  // From here the field stays empty until a value arrives, so a keyword that is still pending
  // never has a usable value.
  pending_ = k;
  on_keyword_line_ = true;
  if (Row(k).value == OptionValue::kQuoted) {
    while (pos_ < stop_ && !IsWord(At(pos_))) ++pos_;  // markers too
    // Nothing follows on this line, so FILE stays pending and the next line may supply the name.
    // Had the walk met #QUICK, it would have stopped at Q and rejected that as an unquoted name.
    if (pos_ >= stop_) return;
    if (At(pos_) == '"') {
      ReadFileName();
    } else {
      RejectFileWord();
    }
    return;
  }
  while (pos_ < stop_ && !IsWord(At(pos_)) && !IsMarker(At(pos_))) ++pos_;
  if (pos_ < stop_ && IsWord(At(pos_))) ReadWordValue();
}

void OptionScan::ReadValue() {
  if (Row(pending_).value != OptionValue::kQuoted) {
    ReadWordValue();
  } else if (At(pos_) == '"') {
    ReadFileName();
  } else {
    RejectFileWord();
  }
}

// FILE followed by a word that does not begin with a double quote.
void OptionScan::RejectFileWord() {
  TEXT_LINE held;
  // A pending FILE has stored no name yet, so the reported argument is empty: #FILE a.pas does not
  // echo a.pas.
  SP_EXTR_STR(FieldOf(options_, pending_), held);
  Report(kError, on_keyword_line_ ? tags::kFileNameUnquoted : tags::kFollowingFileNameUnquoted,
         TextOf(held));
  Drop(pending_);
  SkipToMarker();
}

void OptionScan::ReadFileName() {
  SP_STRING& name = FieldOf(options_, pending_);
  ++pos_;
  std::string read;
  // Markers and blanks inside the quotes belong to the name; only a quote or the end of the line's
  // text stops it.
  while (pos_ < stop_ && At(pos_) != '"') {
    SP_ADD_CHAR(At(pos_), name);
    read += At(pos_);
    ++pos_;
  }
  if (pos_ >= stop_) {
    Report(kError, on_keyword_line_ ? tags::kFileNameUnclosed : tags::kFollowingFileNameUnclosed,
           read);
    Drop(pending_);
    return;
  }
  ++pos_;
  // FILE keeps waiting after "", so a quoted name further on can still fill it; otherwise Finish
  // reports the missing value.
  if (!SP_EMPTY_STR(name)) pending_ = kNone;  // "" is no value
}

void OptionScan::ReadWordValue() {
  SP_STRING& field = FieldOf(options_, pending_);
  while (pos_ < stop_ && IsWord(At(pos_))) {
    SP_ADD_CHAR(UP_CASE(At(pos_)), field);
    ++pos_;
  }
  if (SP_EMPTY_STR(field)) return;
  TEXT_LINE value;
  SP_EXTR_STR(field, value);
  const bool comment = pending_ == kComment;
  // The whole word must match: PASCAL draws a warning, while FORTRAN77 falls through to the error
  // for a bad value.
  if (comment && IsLanguageName(value)) {
    Report(kWarning,
           on_keyword_line_ ? tags::kCommentLanguageName : tags::kFollowingCommentLanguageName,
           TextOf(value));
    Drop(pending_);
  } else if (IsOnOrOff(value)) {
    pending_ = kNone;
  } else {
    // INDENT is the only other keyword with a word value; a further one would be reported under
    // the INDENT tags.
    const std::string_view tag =
        comment ? (on_keyword_line_ ? tags::kBadCommentValue : tags::kFollowingBadCommentValue)
                : (on_keyword_line_ ? tags::kBadIndentValue : tags::kFollowingBadIndentValue);
    Report(kError, tag, TextOf(value));
    Drop(pending_);
  }
}

void OptionScan::Finish(int16_t kind) {
  if (pending_ != kNone) Report(kError, tags::kValueMissingAtEnd, Row(pending_).name);
  OPTIONS& o = options_;
  const bool slot = kind == kSlotHeaderOptions || kind == kSlotCodeOptions;
  // An end record skips this check but not the role check below.
  if (slot || kind == kStubOptions) {
    for (const OptionKeyword& row : kOptionKeywords) {
      if (AllowedOn(row, slot) || !IsOptionSet(o, row)) continue;
      if (row.flag != nullptr) {
        o.*row.flag = false;
      } else {
        SP_INIT_STR(o.*row.field);
      }
      Report(kError, slot ? tags::kStubOptionOnSlot : tags::kSlotOptionOnStub, row.name);
    }
  }
  // Counted after the placement check, so FILE and LEADER on a slot are each reported as misplaced
  // and not as a conflict as well. On a stub, a file name wins because only the flags are cleared.
  const int roles = !SP_EMPTY_STR(o.FILE_NAME) + o.DEFAULT_FLAG + o.LEADER_FLAG + o.SEPARATOR_FLAG +
                    o.TRAILER_FLAG;
  if (roles > 1) {
    o.DEFAULT_FLAG = o.LEADER_FLAG = o.SEPARATOR_FLAG = o.TRAILER_FLAG = false;
    Report(kError, tags::kConflictingPlacement, "");
  }
}

}  // namespace

void SCAN_OPTIONS_INIT() {
  for (int j = 0; j < kOptionKeywordCount; ++j) g_keyword_table[j] = MakeKeyword(Row(j).name);
  g_word_chars.fill(false);
  g_word_chars['"'] = true;
  for (char c = '0'; c <= '9'; ++c) g_word_chars[static_cast<unsigned char>(c)] = true;
  for (char c = 'A'; c <= 'Z'; ++c) {
    g_word_chars[static_cast<unsigned char>(c)] = true;
    g_word_chars[static_cast<unsigned char>(c - 'A' + 'a')] = true;
  }
  g_language_names = {MakeTextLine("PASCAL"), MakeTextLine("FORTRAN"), MakeTextLine("C")};
  g_default_options = DefaultOptions();
}

void SCAN_OPTIONS(OPTIONS& options, ST_SEGMENT command, const SETTINGS& settings, int16_t kind) {
  options = g_default_options;
  // A command without an option marker keeps the default options, which
  // need no check.
  if (ST_EMPTY_SEG(command) || !ST_ANY_MARKER(command)) return;
  OptionScan scan(options, command, settings);
  scan.ReadCommand();
  scan.Finish(kind);
}

void LOOKUP_KEYWORD(KEYWORD& word, int16_t& result) {
  int matches = 0;
  const Keyword k = FindKeyword(word, matches);
  // k is kNone or merely the first of several matches unless the count is 1, so word is replaced
  // only for result 0.
  result = matches == 0 ? 1 : (matches == 1 ? 0 : -1);
  if (result == 0) word = g_keyword_table[k];
}

}  // namespace nork
