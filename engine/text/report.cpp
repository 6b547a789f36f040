#include "engine/text/report.h"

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

TextFile REPORT_TEXT;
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
