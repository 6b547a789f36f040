#include "settings/settings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "settings/file_access.h"

namespace nork {
namespace {

constexpr std::string_view kCorrupt = "THE SPECIFIED INI-FILE IS CORRUPT.";
constexpr std::string_view kCrLf = "\r\n";

// Writes `keyword` blank-padded to `width` over the first positions of `field`.
void PutKeyword(Text132& field, std::string_view keyword, size_t width) {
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
int16_t ReadLine(TextFile& f, Text132& field, int16_t n) {
  int16_t length = 0;
  READ_FIELD(f, length, field, n);
  SKIP_LINE(f);
  return length;
}

char ReadChar(TextFile& f) {
  Text132 scratch;
  ReadLine(f, scratch, 1);
  return scratch[0];
}

void ReadSourceFiles(TextFile& f, SETTINGS& s) {
  int16_t stored = 0;
  while (!f.AtEnd()) {
    FILE_SPEC line;
    line.length = ReadLine(f, line.text, kFieldWidth);
    if (line.text[0] == '-' || line.length == 0) break;
    if (stored < kMaxInputFiles) s.INPUT_FILES[stored++] = line;
  }
  s.INPUT_COUNT = stored;
}

void ReadModules(TextFile& f, SETTINGS& s) {
  int16_t stored = 0;
  while (!f.AtEnd()) {
    FILE_SPEC directory;
    directory.length = ReadLine(f, directory.text, kFieldWidth);
    if (directory.text[0] == '-') break;
    FILE_SPEC name;
    name.length = ReadLine(f, name.text, kFieldWidth);
    if (name.text[0] == '-' || name.length == 0) break;
    if (stored < kMaxModules) s.MODULES[stored++] = MODULE_ENTRY{name, directory};
  }
  s.MODULE_COUNT = stored;
}

// The file holds the brackets without the command character.
void AttachCommandChar(SETTINGS& s) {
  TEXT_LINE& left = s.LEFT_COMMENT;
  if (left.length < kMaxBracket) ++left.length;
  left.text[left.length - 1] = s.COMMAND_CHAR;

  TEXT_LINE& right = s.RIGHT_COMMENT;
  right.length = static_cast<int16_t>(std::min(right.length + 1, kMaxBracket));
  for (int p = right.length - 1; p >= 1; --p) right.text[p] = right.text[p - 1];
  right.text[0] = s.COMMAND_CHAR;
}

std::string Blanks(int n) {
  return std::string(static_cast<size_t>(std::max(n, 0)), ' ');
}

}  // namespace

bool IsNameChar(char c) {
  return c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UP_CASE(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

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

SETTINGS DefaultSettings() {
  SETTINGS s;
  s.INPUT_FILES.fill(MakeFileSpec(""));
  s.MODULES.fill(MODULE_ENTRY{MakeFileSpec(""), MakeFileSpec("")});
  SET_DEFAULT_SETTINGS(s);
  return s;
}

void SKIP_LINE(TextFile& f) {
  if (!f.AtEnd()) f.SkipLine();
}

void READ_FIELD(TextFile& f, int16_t& length, Text132& field, int16_t n) {
  const size_t wanted = static_cast<size_t>(std::clamp<int>(n, 0, kFieldWidth));
  const size_t read = f.ReadLinePart(field.data(), wanted);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(read), field.end(), ' ');
  length = static_cast<int16_t>(read);
  while (length > 1 && field[length - 1] == ' ') --length;
}

bool SYNTAX_OK(const TEXT_LINE& left, const TEXT_LINE& right, const TEXT_LINE& end, char command,
               char marker) {
  bool bad = false;
  for (int p = 1; p <= kMaxBracket; ++p) {
    if (marker == At(left, p) || marker == At(right, p) || marker == At(end, p)) bad = true;
  }
  if (marker == command) bad = true;
  if (At(left, left.length) != command) bad = true;
  if (At(right, 1) != command) bad = true;
  if (left.length <= 1 || AnyNameChar(left)) bad = true;
  if (right.length <= 1 || AnyNameChar(right)) bad = true;
  if (end.length <= 0 || !AllNameChars(end)) bad = true;
  if (IsNameChar(command) || command == ' ') bad = true;
  if (IsNameChar(marker) || marker == ' ') bad = true;
  return !bad;
}

void CHECK_KEYWORDS(SETTINGS& s, bool& ok) {
  bool bad =
      !SYNTAX_OK(s.LEFT_COMMENT, s.RIGHT_COMMENT, s.END_STRING, s.COMMAND_CHAR, s.OPTION_MARKER);

  std::string_view mode;
  switch (UP_CASE(s.MODE[0])) {
    case 'I':
      mode = "INTERACTIVE_MODE";
      break;
    case 'A':
      mode = "AUTO_MODE";
      break;
    case 'H':
      mode = "HELPFUL_MODE";
      break;
    case 'D':
      mode = "DEBUG_MODE";
      break;
    default:
      bad = true;
  }
  if (!bad) PutKeyword(s.MODE, mode, 16);

  std::string_view destination;
  switch (UP_CASE(s.DESTINATION[0])) {
    case 'F':
      destination = "FILE";
      break;
    case 'T':
      destination = "TERMINAL";
      break;
    case 'B':
      destination = "BOTH";
      break;
    case 'N':
      destination = "NONE";
      break;
    default:
      bad = true;
  }
  if (!bad) PutKeyword(s.DESTINATION, destination, 10);

  std::string_view modules;
  switch (UP_CASE(s.MODULES_MODE[0])) {
    case 'E':
      modules = "EXTRACTED";
      break;
    case 'O':
      modules = "OMITTED";
      break;
    default:
      bad = true;
  }
  if (!bad) PutKeyword(s.MODULES_MODE, modules, 9);

  ok = !bad;
}

void READ_SETTINGS(TextFile& f, SETTINGS& s, const FILE_SPEC& name, bool& ok, Text132& message,
                   int16_t& code) {
  ok = false;
  OPEN_FILE(f, name, false, ok, code, message);
  if (!ok) return;

  for (int i = 0; i < 5; ++i) SKIP_LINE(f);
  ReadLine(f, s.MODE, 16);
  s.FAULT_CORRECTION = ReadChar(f) == 'Y';
  ReadLine(f, s.DESTINATION, 10);
  s.LEFT_COMMENT.length = ReadLine(f, s.LEFT_COMMENT.text, kMaxBracket);
  s.RIGHT_COMMENT.length = ReadLine(f, s.RIGHT_COMMENT.text, kMaxBracket);
  s.COMMAND_CHAR = ReadChar(f);
  s.END_STRING.length = ReadLine(f, s.END_STRING.text, kMaxBracket);
  s.OPTION_MARKER = ReadChar(f);
  ReadLine(f, s.MODULES_MODE, 9);
  SKIP_LINE(f);
  s.REPORT_FILE.length = ReadLine(f, s.REPORT_FILE.text, kFieldWidth);
  SKIP_LINE(f);

  ReadSourceFiles(f, s);
  ReadModules(f, s);
  int16_t length = 0;
  READ_FIELD(f, length, s.MODULE_DIRECTORY.text, kFieldWidth);
  s.MODULE_DIRECTORY.length = length;

  AttachCommandChar(s);

  bool good = false;
  CHECK_KEYWORDS(s, good);
  if (!good) {
    code = 1;
    message = MakeText(kCorrupt);
    SET_DEFAULT_SETTINGS(s);
  }
  int16_t ignored = 0;
  CLOSE_FILE(f, ignored);
}

void WRITE_SETTINGS(TextFile& f, const SETTINGS& s) {
  auto line = [&f](std::string_view text) {
    f.WriteUnchecked(text);
    f.WriteUnchecked(kCrLf);
  };
  // File names keep their case: the file system tells letters apart.
  auto name_line = [&line](const FILE_SPEC& spec) { line(TextOf(spec)); };

  line("This file contains data that is needed to run NORK_2.");
  line("It is generated by NORK_1.");
  line("Modifying at your own risk.");
  line("Using NORK_1 is definitely recommended.");
  line("");

  WRITE_FIELD(f, s.MODE, 16);
  line(Blanks(8) + "Mode (INTERACTIVE/DEBUG/HELPFUL/AUTO)");
  line(s.FAULT_CORRECTION ? "YES" + Blanks(21) + "Interactive fault correction (YES/NO)"
                          : "NO" + Blanks(22) + "Interactive fault correction (YES/NO)");
  WRITE_FIELD(f, s.DESTINATION, 10);
  line(Blanks(14) + "Error message destination (TERMINAL/FILE/BOTH/NONE)");

  const TEXT_LINE& left = s.LEFT_COMMENT;
  line(std::string(TextOf(left.text, left.length - 1)) + Blanks(kMaxBracket - left.length + 1) +
       Blanks(14) + "Left comment string");
  const TEXT_LINE& right = s.RIGHT_COMMENT;
  const std::string right_text =
      right.length >= 2 ? std::string(right.text.data() + 1, static_cast<size_t>(right.length - 1))
                        : std::string();
  line(right_text + Blanks(kMaxBracket + 1 - right.length) + Blanks(14) + "Right comment string");
  line(std::string(1, s.COMMAND_CHAR) + Blanks(23) + "Command character");
  line(std::string(TextOf(s.END_STRING)) + Blanks(kMaxBracket - s.END_STRING.length) + Blanks(14) +
       "END string");
  line(std::string(1, s.OPTION_MARKER) + Blanks(23) + "Option marker");
  WRITE_FIELD(f, s.MODULES_MODE, 9);
  line(Blanks(15) + "The specified modules are (OMITTED/EXTRACTED)");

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
