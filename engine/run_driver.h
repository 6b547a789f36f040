// The engine's run: settings, services, report file, the phases between their
// banners, the diagnostics report, clean-up and the time line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/command_line.h"

namespace nork {

// Runs the engine in the current directory and returns the exit status of a
// completed run (kStatusCompleted, kStatusFindings under --strict, or
// kStatusFailed when a document could not be read or the make rules not
// written). A stop raises StopRun; so does a settings file that cannot be read.
int RUN_ENGINE(const EngineOptions& options = {});

// A run as NORK_2 ends it: RUN_ENGINE's status; kStatusFailed after a stop;
// after a failed read or write outside the checked writers, or memory
// running out, one line on standard error (RuntimeStop) and kStatusFailed.
// The terminal is flushed, and a failure to write it is such a line too.
int RunToStatus(const EngineOptions& options);
// Writes "NORK_2: " + what on standard error; returns kStatusFailed.
int RuntimeStop(const char* what);

// Milliseconds since midnight, 10 ms resolution.
int32_t CLOCK_MS();
// The figure of the time line: seconds with two decimals, at least 4 wide. A
// run that crosses midnight counts the day it crossed.
std::string ElapsedFigure(int32_t start_ms, int32_t end_ms);

}  // namespace nork
