// The settings record, its defaults and checks, and the fixed-column settings
// file that the menu program writes and both programs read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/text_reader.h"
#include "settings/text_types.h"
#include "settings/text_writer.h"

namespace nork {

inline constexpr int kMaxInputFiles = 64;
inline constexpr int kMaxModules = 10;
inline constexpr int kMaxBracket = 10;  // brackets and END string: at most 10 characters
// What every program that finds no settings file adds to its message.
inline constexpr std::string_view kNoSettingsFileHint = "run nork init to write one";

struct MODULE_ENTRY {
  FILE_SPEC NAME;       // compared with main stub names
  FILE_SPEC DIRECTORY;  // prefix of the module file's name in EXTRACTED mode
};

struct SETTINGS {
  TEXT_LINE LEFT_COMMENT;   // ends with COMMAND_CHAR
  TEXT_LINE RIGHT_COMMENT;  // starts with COMMAND_CHAR
  char COMMAND_CHAR;
  TEXT_LINE END_STRING;
  char OPTION_MARKER;
  Text132 MODE;  // INTERACTIVE_MODE, AUTO_MODE, HELPFUL_MODE or DEBUG_MODE
  bool FAULT_CORRECTION;
  Text132 DESTINATION;  // TERMINAL, FILE, BOTH or NONE
  FILE_SPEC REPORT_FILE;
  int16_t INPUT_COUNT;
  std::array<FILE_SPEC, kMaxInputFiles> INPUT_FILES;
  Text132 MODULES_MODE;  // EXTRACTED or OMITTED
  int16_t MODULE_COUNT;
  std::array<MODULE_ENTRY, kMaxModules> MODULES;
  FILE_SPEC MODULE_DIRECTORY;
};

// Period, digits and letters: the characters of names and END strings.
inline bool IsNameChar(char c) {
  return c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// a..z become A..Z; nothing else changes.
inline char UP_CASE(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Blanks everywhere, then the defaults; the two arrays are left as they are.
void SET_DEFAULT_SETTINGS(SETTINGS& s);
// Opens, reads, checks and closes the file. ok: the file opened. code: 0, the
// open's error code, or 1 when the contents were rejected (s then holds the
// defaults). message is set only on failure.
void READ_SETTINGS(TextReader& f, SETTINGS& s, const FILE_SPEC& name, bool& ok, Text132& message,
                   int16_t& code);

// What reading a settings file noticed beyond the record: entries that found
// no room in its tables, and the check that rejected the contents.
struct SettingsNotes {
  std::vector<std::string> ignored_documents;
  std::vector<std::string> ignored_modules;  // their NAME lines
  std::string rejection;                     // empty when the contents were accepted
};
// READ_SETTINGS that also fills `notes` (when not null).
void READ_SETTINGS(TextReader& f, SETTINGS& s, const FILE_SPEC& name, bool& ok, Text132& message,
                   int16_t& code, SettingsNotes* notes);
// Writes the whole file to f, already opened for writing; the caller closes it.
void WRITE_SETTINGS(TextWriter& f, const SETTINGS& s);
// Checks the syntax and rewrites MODE, DESTINATION and MODULES_MODE to their
// full keywords when every check passes.
void CHECK_KEYWORDS(SETTINGS& s, bool& ok);
bool SYNTAX_OK(const TEXT_LINE& left, const TEXT_LINE& right, const TEXT_LINE& end, char command,
               char marker);
// The first check of SYNTAX_OK that fails, in words; empty when all pass.
std::string_view SyntaxFault(const TEXT_LINE& left, const TEXT_LINE& right, const TEXT_LINE& end,
                             char command, char marker);
// CHECK_KEYWORDS that names the first check that failed; empty when all pass.
std::string_view KeywordFault(SETTINGS& s);
// Reads at most n characters of the current line, leaving the rest unread.
void READ_FIELD(TextReader& f, int16_t& length, Text132& field, int16_t n);
void SKIP_LINE(TextReader& f);

// A settings record with every field defined: blanks, defaults, empty lists.
SETTINGS DefaultSettings();
bool operator==(const SETTINGS& a, const SETTINGS& b);
// The documents of the settings, in their order.
std::vector<std::string> DocumentNames(const SETTINGS& s);

}  // namespace nork
