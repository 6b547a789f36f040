#include "engine/text/report.h"

#include <string>

#include "settings/file_access.h"

namespace nork {
namespace {

constexpr std::string_view kSystemFailure = "System Failure... Call maintenance.";
constexpr std::string_view kParameterFailure = "Parameter Failure... Call maintenance.";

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
