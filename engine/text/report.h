// The engine's run report: every report line goes to the terminal and, while
// REPORT_OPEN, the same line to REPORT_TEXT. This is the one place where the
// engine writes report lines, so the copy rule lives here alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/text_writer.h"

namespace nork {

extern TextWriter REPORT_TEXT;
extern bool REPORT_OPEN;

// Terminal only.
void ReportTerminal(std::string_view line);
// The report file only, when it is open; an unchecked write (a failure ends
// the run with the run time's error stop).
void ReportFile(std::string_view line);
// Terminal, then the report file when it is open.
void ReportBoth(std::string_view line);

// Progress lines (banners, the files scanned and generated, counts, the time
// line) go to the terminal only while the run is not quiet; the report file
// always gets them. Findings and failures are never quiet.
void SetQuiet(bool quiet);
void ProgressTerminal(std::string_view line);
void ProgressBoth(std::string_view line);

// The report's lines are 72 characters wide: a banner line
// "============================ TITLE ====..." opens a part of the report,
// a rule line of dashes closes a block.
inline constexpr int kReportWidth = 72;
std::string BannerLine(std::string_view title);
std::string RuleLine();

// Locations: each diagnostic, open slot and step of a cycle's trace back can
// also be told as one line in the form compilers use, FILE:LINE: SEVERITY:
// TEXT, so that editors jump to it. The report itself never changes; a sink
// receives the locations (NORK_2 --locations prints them on standard error).
struct Location {
  std::string file;
  int32_t line = 0;
  std::string_view severity;  // kSeverityError, kSeverityWarning or kSeverityNote
  std::string text;
};
inline constexpr std::string_view kSeverityError = "error";
inline constexpr std::string_view kSeverityWarning = "warning";
inline constexpr std::string_view kSeverityNote = "note";
using LocationSink = void (*)(const Location& location);
// nullptr (the default) switches locations off.
void SetLocationSink(LocationSink sink);
bool LocationsWanted();
void ReportLocation(const Location& location);
// "FILE:LINE: SEVERITY: TEXT".
std::string LocationLine(const Location& location);
// Locations in document order. A location and the notes told right after it
// (the steps of a trace back) form a group; each of `found` is a group of its
// own. Groups go by the rank of their file in `documents` (other files after
// them, in the order told) and then by line; groups on one line keep their
// order, and a group told again (an open slot of two modules) is kept once.
std::vector<Location> InDocumentOrder(const std::vector<Location>& told,
                                      const std::vector<Location>& found,
                                      const std::vector<std::string>& documents);

// What a run has told its author, for the exit status. A finding needs the
// author (a diagnostic of class error, an open slot, a cut cycle, a rejected
// settings file, an ignored entry); a failure means the run could not do its
// job (a document that does not open). Both are cleared at a run's start.
void NoteFinding();
void NoteFailure();
bool FindingNoted();
bool FailureNoted();
void ClearNotes();

// The consistency stops of the engine's services: one line on the terminal,
// the service's own name as its prefix ("SP-ADD-CHAR: "), then STOP_RUN.
// A broken invariant:
[[noreturn]] void StopSystemFailure(std::string_view prefix);
// A capacity reached:
[[noreturn]] void StopParameterFailure(std::string_view prefix);
// A stop whose whole line is given.
[[noreturn]] void StopWithLine(std::string_view line);

}  // namespace nork
