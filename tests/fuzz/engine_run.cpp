/*
 * Runs the engine inside the fuzzing process on a document and settings written to the shared
 * workspace. RunSettings builds the record; RunEngineOn saves it as NORK.INI, where the engine
 * picks it up, so both agree on the document's name and the module directory. Because globals
 * outlive an input, a stopped run is settled before the next one.
 */
#include "tests/fuzz/engine_run.h"

#include <cstdlib>
#include <string>

#include "engine/run_driver.h"
#include "engine/text/report.h"
#include "engine/text/source_file_table.h"
#include "settings/file_access.h"
#include "tests/fuzz/fuzz_support.h"

namespace nork::fuzz {
namespace {

constexpr std::string_view kDocument = "DOC.TXT";
constexpr std::string_view kModuleDirectory = "m";

std::string WithoutParentSteps(std::string_view document) {
  std::string text(document);
  for (size_t i = 1; i < text.size(); ++i) {
    // Rewriting in place means the next step sees the underscore, so "..." becomes "._." and the
    // length stays the same.
    if (text[i] == '.' && text[i - 1] == '.') text[i] = '_';
  }
  return text;
}

void WriteSettings(const Workspace& dir, const SETTINGS& settings) {
  TextWriter f;
  Require(f.OpenWrite(dir / "NORK.INI") == 0);
  WRITE_SETTINGS(f, settings);
  Require(f.Close() == 0);
}

// What a new process would not need after a stop: no report file left open
// (the run's services abandon a module being written themselves).
void SettleAfterStop() {
  if (REPORT_TEXT.IsOpen()) REPORT_TEXT.Close();
  REPORT_OPEN = false;
}

}  // namespace

SETTINGS RunSettings(const TEXT_LINE& left, const TEXT_LINE& right, char command,
                     const TEXT_LINE& end, char marker) {
  SETTINGS s = DefaultSettings();
  s.LEFT_COMMENT = left;
  s.RIGHT_COMMENT = right;
  s.COMMAND_CHAR = command;
  s.END_STRING = end;
  s.OPTION_MARKER = marker;
  s.DESTINATION = MakeText("BOTH");
  s.REPORT_FILE = MakeFileSpec("NORK.RPT");
  s.INPUT_COUNT = 1;
  s.INPUT_FILES[0] = MakeFileSpec(kDocument);
  s.MODULE_DIRECTORY = MakeFileSpec(std::string(kModuleDirectory) + "/");
  return s;
}

void RunEngineOn(std::string_view document, const SETTINGS& settings) {
  static const bool env_set = setenv("NORK_DIR", NORK_SOURCE_DIR "/data", 1) == 0;
  Require(env_set);
  const Workspace& dir = Workspace::Get();
  const Inside inside;
  // Clearing comes before the writes, because it removes everything in the workspace.
  dir.Clear(kModuleDirectory);
  dir.Write(kDocument, WithoutParentSteps(document));
  WriteSettings(dir, settings);
  try {
    RUN_ENGINE();
  } catch (const StopRun&) {
    SettleAfterStop();
  }
}

}  // namespace nork::fuzz
