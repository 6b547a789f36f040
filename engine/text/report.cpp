#include "engine/text/report.h"

#include "settings/file_access.h"

namespace nork {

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

}  // namespace nork
