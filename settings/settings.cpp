/*
 * Reads, checks, writes and compares the settings record. READ_SETTINGS takes the file strictly in
 * order, line by line; AttachCommandChar then completes the brackets and KeywordFault checks the
 * result, and contents that fail are replaced by the defaults. WRITE_SETTINGS produces the same
 * lines in the same order, so a change to one of the two needs the matching change in the other.
 * In the record the brackets include the command character; in the file they do not.
 */
#include "settings/settings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "settings/file_access.h"

namespace nork {
namespace {

constexpr std::string_view kCorrupt = "THE SPECIFIED INI-FILE IS CORRUPT.";
constexpr std::string_view kCrLf = "\r\n";

// The settings file: five header lines, then one value line per setting.
// A value takes the first kCommentColumn columns of its line, blank-padded;
// its comment follows. The keyword fields are read and written this wide:
constexpr int kHeaderLines = 5;
constexpr int kCommentColumn = 24;
// 16 fits INTERACTIVE_MODE exactly and 9 fits EXTRACTED. Each width stays below kCommentColumn, so
// reading a keyword does not reach into the comment.
constexpr int kModeWidth = 16;
constexpr int kDestinationWidth = 10;
constexpr int kModulesModeWidth = 9;

// Writes `keyword` blank-padded to `width` over the first positions of `field`.
void PutKeyword(Text132& field, std::string_view keyword, size_t width) {
  // The keyword must be no longer than width. Blanking first removes the tail of a longer old
  // value; positions past width stay as they were.
  std::fill_n(field.begin(), width, ' ');
  std::copy(keyword.begin(), keyword.end(), field.begin());
}

// Field positions are counted from 1 in the file format; 0 and past-the-end
// positions read as "no character".
char At(const TEXT_LINE& line, int position) {
  return position >= 1 && position <= kFieldWidth ? line.text[position - 1] : '\0';
}

bool AnyNameChar(const TEXT_LINE& line) {
  const std::string_view text = TextOf(line);
  return std::any_of(text.begin(), text.end(), IsNameChar);
}

bool AllNameChars(const TEXT_LINE& line) {
  const std::string_view text = TextOf(line);
  return std::all_of(text.begin(), text.end(), IsNameChar);
}

// Reads a field of at most n characters and moves on to the next line.
int16_t ReadLine(TextReader& f, Text132& field, int16_t n) {
  int16_t length = 0;
  READ_FIELD(f, length, field, n);
  SKIP_LINE(f);
  return length;
}

char ReadChar(TextReader& f) {
  Text132 scratch;
  ReadLine(f, scratch, 1);
  return scratch[0];
}

void ReadSourceFiles(TextReader& f, SETTINGS& s, SettingsNotes* notes) {
  int16_t stored = 0;
  while (!f.AtEnd()) {
    FILE_SPEC line;
    line.length = ReadLine(f, line.text, kFieldWidth);
    // A heading starts with a dash. When one ends the list it is already consumed, so ReadModules
    // starts on the line after it.
    if (line.text[0] == '-' || line.length == 0) break;
    // Entries past the 64th are still read, which keeps the reader in step with the sections that
    // follow.
    if (stored < kMaxInputFiles) {
      s.INPUT_FILES[stored++] = line;
    } else if (notes != nullptr) {
      notes->ignored_documents.emplace_back(TextOf(line));
    }
  }
  s.INPUT_COUNT = stored;
}

void ReadModules(TextReader& f, SETTINGS& s, SettingsNotes* notes) {
  int16_t stored = 0;
  while (!f.AtEnd()) {
    FILE_SPEC directory;
    directory.length = ReadLine(f, directory.text, kFieldWidth);
    // An empty directory does not end the list, unlike an empty name below: a module may have no
    // prefix.
    if (directory.text[0] == '-') break;
    FILE_SPEC name;
    name.length = ReadLine(f, name.text, kFieldWidth);
    if (name.text[0] == '-' || name.length == 0) break;
    if (stored < kMaxModules) {
      s.MODULES[stored++] = MODULE_ENTRY{name, directory};
    } else if (notes != nullptr) {
      notes->ignored_modules.emplace_back(TextOf(name));
    }
  }
  s.MODULE_COUNT = stored;
}

// The file holds the brackets without the command character.
void AttachCommandChar(SETTINGS& s) {
  TEXT_LINE& left = s.LEFT_COMMENT;
  // With '*' as command character, "(*" becomes "(**" and, below, "*)" becomes "**)". At the full
  // length of 10, the left bracket's last character is replaced and the right bracket's last one
  // is pushed out.
  if (left.length < kMaxBracket) ++left.length;
  left.text[left.length - 1] = s.COMMAND_CHAR;

  TEXT_LINE& right = s.RIGHT_COMMENT;
  right.length = static_cast<int16_t>(std::min(right.length + 1, kMaxBracket));
  // Runs from the end, so that each character is copied before its place is overwritten.
  for (int p = right.length - 1; p >= 1; --p) right.text[p] = right.text[p - 1];
  right.text[0] = s.COMMAND_CHAR;
}

std::string Blanks(int n) {
  return std::string(static_cast<size_t>(std::max(n, 0)), ' ');
}

// A value blank-padded up to the comment column (a longer value is kept whole).
std::string UpToComment(std::string_view value) {
  return std::string(value) + Blanks(kCommentColumn - static_cast<int>(value.size()));
}

}  // namespace

// The values keep to the form KeywordFault accepts: brackets with the command character included,
// and full keywords. A count of 0 is what empties a list.
void SET_DEFAULT_SETTINGS(SETTINGS& s) {
  s.LEFT_COMMENT = MakeTextLine("(**");
  s.RIGHT_COMMENT = MakeTextLine("**)");
  s.COMMAND_CHAR = '*';
  s.END_STRING = MakeTextLine("ENDOF");
  s.OPTION_MARKER = '#';
  s.MODE = MakeText("INTERACTIVE_MODE");
  s.FAULT_CORRECTION = true;
  s.DESTINATION = MakeText("TERMINAL");
  s.REPORT_FILE = MakeFileSpec("NORK.RPT");
  s.INPUT_COUNT = 0;
  s.MODULES_MODE = MakeText("OMITTED");
  s.MODULE_COUNT = 0;
  s.MODULE_DIRECTORY = MakeFileSpec("");
}

std::vector<std::string> DocumentNames(const SETTINGS& s) {
  std::vector<std::string> names;
  for (int i = 0; i < std::clamp<int>(s.INPUT_COUNT, 0, kMaxInputFiles); ++i) {
    names.emplace_back(TextOf(s.INPUT_FILES[static_cast<size_t>(i)]));
  }
  return names;
}

SETTINGS DefaultSettings() {
  SETTINGS s;
  // SET_DEFAULT_SETTINGS leaves both arrays alone, so they are filled here.
  s.INPUT_FILES.fill(MakeFileSpec(""));
  s.MODULES.fill(MODULE_ENTRY{MakeFileSpec(""), MakeFileSpec("")});
  SET_DEFAULT_SETTINGS(s);
  return s;
}

void SKIP_LINE(TextReader& f) {
  if (!f.AtEnd()) f.SkipLine();
}

// Limits n to 0..132, blanks the rest of the field, then takes trailing blanks off the length. A
// ten-column read of "(*" and eight blanks gives 2. Trimming stops at 1, so a field of blanks
// alone gives 1, and 0 means that no character was read.
void READ_FIELD(TextReader& f, int16_t& length, Text132& field, int16_t n) {
  const size_t wanted = static_cast<size_t>(std::clamp<int>(n, 0, kFieldWidth));
  const size_t read = f.ReadLinePart(field.data(), wanted);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(read), field.end(), ' ');
  length = static_cast<int16_t>(read);
  while (length > 1 && field[length - 1] == ' ') --length;
}

std::string_view SyntaxFault(const TEXT_LINE& left, const TEXT_LINE& right, const TEXT_LINE& end,
                             char command, char marker) {
  if (marker == command) return "the option marker equals the command character";
  // All ten positions are compared, not just those in use, so a blank marker already matches the
  // blank padding of a shorter string.
  for (int p = 1; p <= kMaxBracket; ++p) {
    if (marker == At(left, p) || marker == At(right, p) || marker == At(end, p)) {
      return "the option marker occurs in a comment string or the END string";
    }
  }
  if (At(left, left.length) != command) {
    return "the left comment string does not end with the command character";
  }
  if (At(right, 1) != command) {
    return "the right comment string does not start with the command character";
  }
  // Length 1 is the command character alone. A letter as command character is reported here,
  // because the bracket is already known to end with it.
  if (left.length <= 1 || AnyNameChar(left)) {
    return "the left comment string is empty or holds a letter, digit or period";
  }
  if (right.length <= 1 || AnyNameChar(right)) {
    return "the right comment string is empty or holds a letter, digit or period";
  }
  if (end.length <= 0 || !AllNameChars(end)) {
    return "the END string is empty or holds other than letters, digits and periods";
  }
  if (IsNameChar(command) || command == ' ') {
    return "the command character is blank or a letter, digit or period";
  }
  if (IsNameChar(marker) || marker == ' ') {
    return "the option marker is blank or a letter, digit or period";
  }
  return {};
}

bool SYNTAX_OK(const TEXT_LINE& left, const TEXT_LINE& right, const TEXT_LINE& end, char command,
               char marker) {
  return SyntaxFault(left, right, end, command, marker).empty();
}

namespace {

struct KeywordChoice {
  char initial;
  std::string_view keyword;
};

// Rewrites `field` to the keyword its first letter chooses; false when none.
template <size_t N>
bool ChooseKeyword(Text132& field, const KeywordChoice (&choices)[N], size_t width) {
  // The first letter alone decides, in either case: "auto" and "A" both become AUTO_MODE. With no
  // match the field is left as it was.
  for (const KeywordChoice& choice : choices) {
    if (UP_CASE(field[0]) == choice.initial) {
      PutKeyword(field, choice.keyword, width);
      return true;
    }
  }
  return false;
}

// The initials in these tables must be capitals, since they are compared with the result of
// UP_CASE, and must differ within a table, since the first match wins.
constexpr KeywordChoice kModes[] = {
    {'I', "INTERACTIVE_MODE"}, {'A', "AUTO_MODE"}, {'H', "HELPFUL_MODE"}, {'D', "DEBUG_MODE"}};
constexpr KeywordChoice kDestinations[] = {
    {'F', "FILE"}, {'T', "TERMINAL"}, {'B', "BOTH"}, {'N', "NONE"}};
constexpr KeywordChoice kModulesModes[] = {{'E', "EXTRACTED"}, {'O', "OMITTED"}};

}  // namespace

// Each keyword is rewritten as soon as its own check passes, so a fault in a later field leaves
// the earlier ones already expanded.
std::string_view KeywordFault(SETTINGS& s) {
  const std::string_view syntax =
      SyntaxFault(s.LEFT_COMMENT, s.RIGHT_COMMENT, s.END_STRING, s.COMMAND_CHAR, s.OPTION_MARKER);
  if (!syntax.empty()) return syntax;
  if (!ChooseKeyword(s.MODE, kModes, kModeWidth)) {
    return "the mode is not INTERACTIVE, DEBUG, HELPFUL or AUTO";
  }
  if (!ChooseKeyword(s.DESTINATION, kDestinations, kDestinationWidth)) {
    return "the message destination is not TERMINAL, FILE, BOTH or NONE";
  }
  if (!ChooseKeyword(s.MODULES_MODE, kModulesModes, kModulesModeWidth)) {
    return "the modules mode is not OMITTED or EXTRACTED";
  }
  return {};
}

void CHECK_KEYWORDS(SETTINGS& s, bool& ok) {
  ok = KeywordFault(s).empty();
}

void READ_SETTINGS(TextReader& f, SETTINGS& s, const FILE_SPEC& name, bool& ok, Text132& message,
                   int16_t& code) {
  READ_SETTINGS(f, s, name, ok, message, code, nullptr);
}

void READ_SETTINGS(TextReader& f, SETTINGS& s, const FILE_SPEC& name, bool& ok, Text132& message,
                   int16_t& code, SettingsNotes* notes) {
  ok = false;
  OPEN_FILE(f, name, ok, code, message);
  if (!ok) return;

  for (int i = 0; i < kHeaderLines; ++i) SKIP_LINE(f);
  ReadLine(f, s.MODE, kModeWidth);
  // Just a capital Y in the first column turns this on; a small y or an empty line means no.
  s.FAULT_CORRECTION = ReadChar(f) == 'Y';
  ReadLine(f, s.DESTINATION, kDestinationWidth);
  s.LEFT_COMMENT.length = ReadLine(f, s.LEFT_COMMENT.text, kMaxBracket);
  s.RIGHT_COMMENT.length = ReadLine(f, s.RIGHT_COMMENT.text, kMaxBracket);
  s.COMMAND_CHAR = ReadChar(f);
  s.END_STRING.length = ReadLine(f, s.END_STRING.text, kMaxBracket);
  s.OPTION_MARKER = ReadChar(f);
  ReadLine(f, s.MODULES_MODE, kModulesModeWidth);
  // Passes the heading above the report file; the next skip passes the one above the input files.
  SKIP_LINE(f);
  s.REPORT_FILE.length = ReadLine(f, s.REPORT_FILE.text, kFieldWidth);
  SKIP_LINE(f);

  ReadSourceFiles(f, s, notes);
  ReadModules(f, s, notes);
  int16_t length = 0;
  READ_FIELD(f, length, s.MODULE_DIRECTORY.text, kFieldWidth);
  s.MODULE_DIRECTORY.length = length;

  // The command character's line comes after both brackets, so they can be completed only now, and
  // the check below needs the completed form.
  AttachCommandChar(s);

  const std::string_view fault = KeywordFault(s);
  if (notes != nullptr) notes->rejection = fault;
  if (!fault.empty()) {
    // ok stays true, since the file did open; a caller has to look at code to notice rejected
    // contents.
    code = 1;
    message = MakeText(kCorrupt);
    SET_DEFAULT_SETTINGS(s);
  }
  // Closing gives a code of its own, kept apart so that it does not replace the open's 0 or the 1
  // set above.
  int16_t ignored = 0;
  CLOSE_FILE(f, ignored);
}

void WRITE_SETTINGS(TextWriter& f, const SETTINGS& s) {
  auto line = [&f](std::string_view text) {
    f.WriteUnchecked(text);
    f.WriteUnchecked(kCrLf);
  };
  // File names keep their case: the file system tells letters apart.
  auto name_line = [&line](const FILE_SPEC& spec) { line(TextOf(spec)); };

  // The header must stay at kHeaderLines lines, since reading skips that many without looking at
  // them.
  line("This file contains data that is needed to run NORK_2.");
  line("It is generated by NORK_1.");
  line("Modifying at your own risk.");
  line("Using NORK_1 is definitely recommended.");
  line("");

  // WRITE_FIELD is checked, so a failure here ends in the disk-full stop. 16 characters and 8
  // blanks make up the 24 columns before the comment.
  WRITE_FIELD(f, s.MODE, kModeWidth);
  line(Blanks(kCommentColumn - kModeWidth) + "Mode (INTERACTIVE/DEBUG/HELPFUL/AUTO)");
  line(UpToComment(s.FAULT_CORRECTION ? "YES" : "NO") + "Interactive fault correction (YES/NO)");
  WRITE_FIELD(f, s.DESTINATION, kDestinationWidth);
  line(Blanks(kCommentColumn - kDestinationWidth) +
       "Error message destination (TERMINAL/FILE/BOTH/NONE)");

  // The brackets are written without the command character.
  const TEXT_LINE& left = s.LEFT_COMMENT;
  line(UpToComment(TextOf(left.text, left.length - 1)) + "Left comment string");
  const TEXT_LINE& right = s.RIGHT_COMMENT;
  // Leaves out the leading command character: "**)" is written as "*)". A length below 2 gives an
  // empty value.
  const std::string_view right_text =
      right.length >= 2
          ? std::string_view(right.text.data() + 1, static_cast<size_t>(right.length - 1))
          : std::string_view();
  line(UpToComment(right_text) + "Right comment string");
  line(UpToComment(std::string(1, s.COMMAND_CHAR)) + "Command character");
  line(UpToComment(TextOf(s.END_STRING)) + "END string");
  line(UpToComment(std::string(1, s.OPTION_MARKER)) + "Option marker");
  WRITE_FIELD(f, s.MODULES_MODE, kModulesModeWidth);
  line(Blanks(kCommentColumn - kModulesModeWidth) +
       "The specified modules are (OMITTED/EXTRACTED)");

  // Reading relies on the headings starting with a dash, which is what ends the lists of documents
  // and modules.
  line("------------ REPORT FILE -----------");
  name_line(s.REPORT_FILE);
  line("------------ INPUT FILES -----------");
  for (int i = 0; i < std::clamp<int>(s.INPUT_COUNT, 0, kMaxInputFiles); ++i) {
    name_line(s.INPUT_FILES[i]);
  }
  line("------------ MODULES ---------------");
  for (int i = 0; i < std::clamp<int>(s.MODULE_COUNT, 0, kMaxModules); ++i) {
    name_line(s.MODULES[i].DIRECTORY);
    name_line(s.MODULES[i].NAME);
  }
  line("------------ MODULE DIRECTORY ------");
  name_line(s.MODULE_DIRECTORY);
  line("------------ END OF INI FILE -------");
}

// Array entries past the counts are leftovers and are not compared. The counts are known to be
// equal once the loops start, so a's count serves for both records.
bool operator==(const SETTINGS& a, const SETTINGS& b) {
  if (!(a.LEFT_COMMENT == b.LEFT_COMMENT && a.RIGHT_COMMENT == b.RIGHT_COMMENT &&
        a.COMMAND_CHAR == b.COMMAND_CHAR && a.END_STRING == b.END_STRING &&
        a.OPTION_MARKER == b.OPTION_MARKER && a.MODE == b.MODE &&
        a.FAULT_CORRECTION == b.FAULT_CORRECTION && a.DESTINATION == b.DESTINATION &&
        a.REPORT_FILE == b.REPORT_FILE && a.INPUT_COUNT == b.INPUT_COUNT &&
        a.MODULES_MODE == b.MODULES_MODE && a.MODULE_COUNT == b.MODULE_COUNT &&
        a.MODULE_DIRECTORY == b.MODULE_DIRECTORY)) {
    return false;
  }
  for (int i = 0; i < std::clamp<int>(a.INPUT_COUNT, 0, kMaxInputFiles); ++i) {
    if (!(a.INPUT_FILES[i] == b.INPUT_FILES[i])) return false;
  }
  for (int i = 0; i < std::clamp<int>(a.MODULE_COUNT, 0, kMaxModules); ++i) {
    if (!(a.MODULES[i].NAME == b.MODULES[i].NAME &&
          a.MODULES[i].DIRECTORY == b.MODULES[i].DIRECTORY)) {
      return false;
    }
  }
  return true;
}

}  // namespace nork
