// The source file table: reads the source documents line by line into
// LINE_RECORDs with run-wide line ids, traces any line back to its file and
// line number, and writes lines to the terminal, the module file or the
// report file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/content_digest.h"
#include "settings/text_types.h"

namespace nork {

inline constexpr int kMaxSourceFiles = 64;

// One source line. Its byte layout (with 16-bit line id) is the segment
// store's record format. Line ids are held wider in memory so that a run of
// more than 32,767 lines does not wrap.
struct LINE_RECORD {
  Text132 text;             // from the first non-blank character; 1..length count
  int16_t indent;           // screen columns of the leading blanks (tabs to multiples of 8)
  int16_t length;           // 0..132, trailing blanks removed
  int32_t line_id;          // running number among all lines read in the run, from 1
  int16_t marker_position;  // 0, or where the option marker stands on a command line
  // 0, or the number of bytes of leading whitespace that held more than
  // blanks (a tab): they stand as read at the end of text, which the kept
  // characters never reach, so that a module can keep them.
  int16_t lead = 0;
};

// The leading whitespace kept at the end of a line's text (empty when the
// line began with blanks only, or with nothing).
inline std::string_view LeadOf(const LINE_RECORD& line) {
  const size_t n = line.lead > 0 ? static_cast<size_t>(line.lead) : 0;
  return std::string_view(line.text.data() + line.text.size() - n, n);
}

// Targets of FT_PUT_LN.
inline constexpr int16_t kTargetTerminal = 0;  // 2 too
inline constexpr int16_t kTargetModule = 1;
inline constexpr int16_t kTargetReport = 3;

void FT_INIT();
// Documents served from memory (an editor's unsaved text): while `texts` is
// set, a source whose specification, as the settings name it, is one of its
// keys is checked and read from those bytes instead of the file. nullptr
// reads every source from its file again. The map must outlive the reading.
void FT_SERVE_SOURCES(const std::map<std::string, std::string>* texts);
int16_t FT_CHECK_SOURCE(const FILE_SPEC& spec);  // opens and closes; registers nothing
int16_t FT_OPEN_SOURCE(const FILE_SPEC& spec);   // registers the file on success
bool FT_END_OF_SOURCE();                         // physical end, or Ctrl-Z next
void FT_GET_LN(LINE_RECORD& line);
// A line read but not yet made a record: its characters from the first one
// kept (trailing blanks too; a view that holds until the next line is read),
// its indentation, trimmed length and line id, and whether it was cut (see
// FT_LINE_CUT). FT_GET_LN is FT_READ_LN, then FT_FILL_LN; a caller that
// passes over or stores most lines as they are reads them this way.
struct SOURCE_LINE {
  std::string_view kept;
  int16_t indent;
  int16_t length;
  int32_t line_id;
  bool cut;
  std::string_view lead;  // the leading whitespace when it holds more than blanks
};
void FT_READ_LN(SOURCE_LINE& source);
// Passes over lines ahead that hold neither `a` nor `b` anywhere, each
// taking its line id as if read, and returns how many: as many as the reader
// passes over at once, none when the next line has to be read (it holds one
// of them, or a carriage return, or the read buffer ends in it).
int32_t FT_SKIP_LINES_WITHOUT(char a, char b);
// The bytes of leading blanks that a line's record does not keep (all but a
// last character; tabs and other control characters are blanks too).
size_t FT_LEADING_BLANKS(std::string_view line);
void FT_FILL_LN(const SOURCE_LINE& source, LINE_RECORD& line);
// True when `line` is the line FT_GET_LN read last and its source line was
// cut: a character other than a blank stood beyond its first 132, which
// alone were read.
bool FT_LINE_CUT(const LINE_RECORD& line);
int16_t FT_CLOSE_SOURCE();
// The module file is written under a temporary name beside its target and
// takes the target's place only when FT_CLOSE_MODULE succeeds; a target whose
// bytes would not change is left untouched. FT_OPEN_MODULE gives 0 or the
// system's error code; FT_CLOSE_MODULE whether the module is in place (or
// was already).
int16_t FT_OPEN_MODULE(const FILE_SPEC& spec);
bool FT_CLOSE_MODULE();
// Writes out what the module file holds back in its buffer, so that its
// digest is complete before the close; a failed write stops the run.
void FT_FLUSH_MODULE();
// Whether the module file holds, once flushed, exactly the bytes of the file
// it replaces, as compared while it was written (so that the file on the
// disk is what the run writes); false when there was no such file, or a
// difference, or the module is captured.
bool FT_MODULE_MATCHES_TARGET();
// Removes the temporary module file of an expansion that was cut short.
void FT_ABANDON_MODULE();
// Whether the module file opened last keeps the leading whitespace of its
// lines as read (tabs stay tabs) instead of writing indent blanks; off for
// each module until set.
void FT_KEEP_LEADS(bool keep);
// Module capture, for programs that compare modules instead of writing them:
// while `modules` is set, FT_OPEN_MODULE opens no file, every module line goes
// to the end of (*modules)[path] exactly as it would go to the file, and
// FT_CLOSE_MODULE succeeds. nullptr writes module files again.
void FT_CAPTURE_MODULES(std::map<std::string, std::string>* modules);
void FT_PUT_LN(const LINE_RECORD& line, int16_t extra, int16_t target);
// FT_PUT_LN for the characters and indent of a line that is not in a record;
// `lead` is its leading whitespace as read, when that held more than blanks.
void FT_PUT_TEXT(std::string_view text, int16_t indent, int16_t extra, int16_t target,
                 std::string_view lead = {});
char FT_GET_CHAR(const LINE_RECORD& line, int16_t i);
void FT_GET_FILE_SPEC(const LINE_RECORD& line, FILE_SPEC& spec);
int32_t FT_GET_LINE_NUMBER(const LINE_RECORD& line);
// The lines of the registered file that a line id belongs to: its name as
// the settings give it (valid while the table is) and the ids its lines took,
// first to last. A line's number is its id's place among them, from 1.
struct FT_FILE_LINES {
  std::string_view file;
  int32_t first_id = 0;
  int32_t last_id = -1;
  bool Holds(int32_t id) const { return id >= first_id && id <= last_id; }
  int32_t LineNumber(int32_t id) const { return id - first_id + 1; }
};
FT_FILE_LINES FT_FILE_LINES_OF(int32_t line_id);
// The fields of a line, read on every line scanned: inline.
inline int32_t FT_GET_LINE_ID(const LINE_RECORD& line) {
  return line.line_id;
}
inline int16_t FT_GET_INDENT(const LINE_RECORD& line) {
  return line.indent;
}
inline int16_t FT_GET_LENGTH(const LINE_RECORD& line) {
  return line.length;
}
inline int16_t FT_GET_MARKER_POS(const LINE_RECORD& line) {
  return line.marker_position;
}
void FT_CLEAR_LN(LINE_RECORD& line);  // the no-line value; text unchanged

// With digests kept (off after FT_INIT), each source file registered from
// then on gets the digest of its bytes as read, and each module the digest
// of its bytes as written.
void FT_KEEP_DIGESTS(bool on);
struct SOURCE_DIGEST {
  std::string file;  // as the settings name it
  ContentDigest digest;
};
// The registered source files that were read with a digest, in order.
std::vector<SOURCE_DIGEST> FT_SOURCE_DIGESTS();
// The digest of the module opened last, once FT_CLOSE_MODULE has put it in
// place; nullopt when digests are not kept.
std::optional<ContentDigest> FT_MODULE_DIGEST();

}  // namespace nork
