/*
 * Sends report lines to the terminal and the report file, and keeps the run's state in flags:
 * quiet, the two notes and the location sink. The progress functions put the quiet check in front
 * of the terminal half only, and the stop functions print to the terminal and then end the run.
 * Locations take a separate way, either singly to the sink or as lists through a sort that groups
 * them and drops repeats.
 */
#include "engine/text/report.h"

#include <algorithm>
#include <string>

#include "settings/file_access.h"

namespace nork {
namespace {

constexpr std::string_view kSystemFailure = "System Failure... Call maintenance.";
constexpr std::string_view kParameterFailure = "Parameter Failure... Call maintenance.";

bool g_quiet = false;
bool g_finding = false;
bool g_failure = false;
LocationSink g_location_sink = nullptr;

}  // namespace

TextWriter REPORT_TEXT;
bool REPORT_OPEN = false;

void ReportTerminal(std::string_view line) {
  TerminalLine(line);
}

void ReportFile(std::string_view line) {
  if (!REPORT_OPEN) return;
  REPORT_TEXT.WriteUnchecked(line);
  REPORT_TEXT.WriteUnchecked("\n");
}

void ReportBoth(std::string_view line) {
  ReportTerminal(line);
  ReportFile(line);
}

std::string BannerLine(std::string_view title) {
  std::string line = "============================ ";
  line += title;
  line += ' ';
  // The test keeps the unsigned subtraction from wrapping: a title that already fills the width
  // stays whole and gets no padding.
  if (line.size() < kReportWidth) line.append(kReportWidth - line.size(), '=');
  return line;
}

std::string RuleLine() {
  return std::string(kReportWidth, '-');
}

void SetQuiet(bool quiet) {
  g_quiet = quiet;
}

void ProgressTerminal(std::string_view line) {
  if (!g_quiet) ReportTerminal(line);
}

void ProgressBoth(std::string_view line) {
  ProgressTerminal(line);
  ReportFile(line);
}

void SetLocationSink(LocationSink sink) {
  g_location_sink = sink;
}

bool LocationsWanted() {
  return g_location_sink != nullptr;
}

void ReportLocation(const Location& location) {
  if (g_location_sink != nullptr) g_location_sink(location);
}

std::string LocationLine(const Location& location) {
  return location.file + ':' + std::to_string(location.line) + ": " +
         std::string(location.severity) + ": " + location.text;
}

std::vector<Location> InDocumentOrder(const std::vector<Location>& told,
                                      const std::vector<Location>& found,
                                      const std::vector<std::string>& documents) {
  std::vector<std::vector<Location>> groups;
  for (const Location& location : told) {
    // An error, two notes and a warning give two groups, of three and of one. A note with nothing
    // before it has no group to join and opens its own.
    if (location.severity == kSeverityNote && !groups.empty()) {
      groups.back().push_back(location);
    } else {
      groups.push_back({location});
    }
  }
  // These come after the told groups, so on a tie in file and line the stable sort leaves them
  // behind.
  for (const Location& location : found) groups.push_back({location});
  const auto rank = [&documents](const std::string& file) {
    // A file that is not listed gets documents.size(), one more than the last listed rank.
    return static_cast<size_t>(std::find(documents.begin(), documents.end(), file) -
                               documents.begin());
  };
  // Only the first location of a group decides its place; its notes travel with it even when they
  // name other files.
  std::stable_sort(groups.begin(), groups.end(), [&rank](const auto& a, const auto& b) {
    const size_t ra = rank(a.front().file);
    const size_t rb = rank(b.front().file);
    return ra != rb ? ra < rb : a.front().line < b.front().line;
  });
  const auto same = [](const Location& a, const Location& b) {
    return a.file == b.file && a.line == b.line && a.severity == b.severity && a.text == b.text;
  };
  std::vector<Location> ordered;
  // Groups told twice sort next to each other: only the kept groups of the
  // same file and line need comparing.
  std::vector<const std::vector<Location>*> here;
  for (const auto& group : groups) {
    if (!here.empty() && (here.front()->front().file != group.front().file ||
                          here.front()->front().line != group.front().line)) {
      here.clear();
    }
    // This form of std::equal compares the lengths too, so a group with one more note is not taken
    // for a repeat.
    const bool again = std::any_of(here.begin(), here.end(), [&](const auto* earlier) {
      return std::equal(earlier->begin(), earlier->end(), group.begin(), group.end(), same);
    });
    if (again) continue;
    // The pointer leads into groups, which must not change size while this loop runs.
    here.push_back(&group);
    ordered.insert(ordered.end(), group.begin(), group.end());
  }
  return ordered;
}

void NoteFinding() {
  g_finding = true;
}

void NoteFailure() {
  g_failure = true;
}

bool FindingNoted() {
  return g_finding;
}

bool FailureNoted() {
  return g_failure;
}

void ClearNotes() {
  g_finding = false;
  g_failure = false;
}

void StopWithLine(std::string_view line) {
  ReportTerminal(line);
  STOP_RUN();
}

void StopSystemFailure(std::string_view prefix) {
  StopWithLine(std::string(prefix) + std::string(kSystemFailure));
}

void StopParameterFailure(std::string_view prefix) {
  StopWithLine(std::string(prefix) + std::string(kParameterFailure));
}

}  // namespace nork
