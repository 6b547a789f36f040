// The engine's run: settings, services, report file, the phases between their
// banners, the diagnostics report, clean-up and the time line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nork {

// Runs the engine in the current directory. Returns normally at the end of
// the run; a stop inside a phase raises StopRun.
void RUN_ENGINE();

// Milliseconds since midnight, 10 ms resolution.
int32_t CLOCK_MS();
// A 72-character banner line: "============================ TITLE ====...".
std::string BannerLine(std::string_view title);
// The figure of the time line: seconds with two decimals, at least 4 wide. A
// run that crosses midnight counts the day it crossed.
std::string ElapsedFigure(int32_t start_ms, int32_t end_ms);

}  // namespace nork
