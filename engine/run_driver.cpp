#include "engine/run_driver.h"

#include <algorithm>
#include <cstdio>

#include "engine/analysis/analyser.h"
#include "engine/diag/diagnostics.h"
#include "engine/generate/module_generator.h"
#include "engine/run_services.h"
#include "engine/scan/source_scanner.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/report.h"
#include "platform/clock.h"
#include "settings/file_access.h"
#include "settings/settings.h"

namespace nork {
namespace {

constexpr int kBannerWidth = 72;
constexpr int32_t kDayMs = 86'400'000;

// The report file is opened when it has a name and the destination asks for it.
void OpenReportFile(const SETTINGS& settings) {
  const std::string_view destination = TrimmedText(settings.DESTINATION);
  const bool wanted = !TrimmedText(settings.REPORT_FILE.text).empty() &&
                      (destination == "FILE" || destination == "BOTH");
  if (!wanted) return;
  bool ok = false;
  int16_t code = -1;
  Text132 message = BlankText();
  OPEN_FILE(REPORT_TEXT, settings.REPORT_FILE, true, ok, code, message);
  if (ok && code == 0) {
    REPORT_OPEN = true;
    return;
  }
  ReportTerminal(std::string_view(message.data(), message.size()));
  ReportTerminal("Continue without report file...");
  ReportTerminal("");
}

// An opening banner: the same line on both, preceded by an empty line in the
// report file.
void BusyBanner(std::string_view title) {
  ReportTerminal(BannerLine(title));
  ReportFile("");
  ReportFile(BannerLine(title));
}

// A closing banner: followed by an empty line on the terminal, preceded by
// one in the report file.
void EndBanner(std::string_view title) {
  ReportTerminal(BannerLine(title));
  ReportTerminal("");
  ReportFile("");
  ReportFile(BannerLine(title));
}

}  // namespace

int32_t CLOCK_MS() {
  return platform::TimeOfDayMs();
}

std::string BannerLine(std::string_view title) {
  std::string line = "============================ ";
  line += title;
  line += ' ';
  line.append(static_cast<size_t>(std::max<int>(0, kBannerWidth - static_cast<int>(line.size()))),
              '=');
  return line;
}

std::string ElapsedFigure(int32_t start_ms, int32_t end_ms) {
  int64_t elapsed = int64_t{end_ms} - start_ms;
  if (elapsed < 0) elapsed += kDayMs;
  char figure[32];
  std::snprintf(figure, sizeof figure, "%4.2f", static_cast<double>(elapsed) / 1000.0);
  return figure;
}

void RUN_ENGINE() {
  REPORT_OPEN = false;
  const FILE_SPEC ini_name = MakeFileSpec("NORK.INI");
  SETTINGS settings = DefaultSettings();
  {
    TextFile ini;
    bool ok = false;
    int16_t code = -1;
    Text132 message = BlankText();
    OPEN_FILE(ini, ini_name, false, ok, code, message);
    if (!ok || code != 0) {
      ReportTerminal("The initializationfile could not be read succesfully.");
      return;
    }
    CLOSE_FILE(ini, code);
    READ_SETTINGS(ini, settings, ini_name, ok, message, code);
  }

  RunServices services;
  STUB_LIST list{nullptr, nullptr};

  OpenReportFile(settings);

  int32_t start_time = CLOCK_MS();
  int32_t end_time = start_time;

  ReportBoth("");
  ReportBoth(BannerLine("NoRK version 2.1"));
  ReportBoth("");
  ReportBoth(BannerLine("Busy scanning"));
  SCAN_FILES(list, settings);
  EndBanner("End scanning");

  const bool stubs_exist = list.first != nullptr;
  if (stubs_exist) {
    BusyBanner("Busy analysing");
    ANALYSE(list);
    EndBanner("End analysing");
    BusyBanner("Busy generating");
    GENMOD(list, settings);
    EndBanner("End generating");
    end_time = CLOCK_MS();
  }

  DIAGNOST_EXIT();
  services.Finish();

  const std::string time_line = "Used (CPU) time :" + ElapsedFigure(start_time, end_time) + " Sec.";
  ReportBoth(time_line);
  ReportBoth("See you next time !");
  if (REPORT_OPEN) {
    int16_t code = 0;
    REPORT_TEXT.Flush();
    if (REPORT_TEXT.Failed()) throw IoError("cannot write the report file");
    CLOSE_FILE(REPORT_TEXT, code);
    REPORT_OPEN = false;
  }
}

}  // namespace nork
