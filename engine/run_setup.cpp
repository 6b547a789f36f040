/*
 * Prepares the report state for a run and reads its settings file, turning whatever goes wrong
 * into report lines. The constructor resets the shared report state and installs the location
 * sink, which the destructor takes out again. ReadSettings separates two outcomes: an unreadable
 * file ends in false, while a rejected file or surplus entries are only noted as findings and
 * still give true.
 */
#include "engine/run_setup.h"

#include <cerrno>
#include <cstring>

#include "engine/text/replacing_file.h"
#include "settings/file_access.h"

namespace nork {
namespace {

// A note on the settings file: a report line, a location at its first line,
// a finding.
void TellSettingsNote(const std::string& file, const std::string& text) {
  ReportTerminal(text);
  ReportLocation(Location{file, 1, kSeverityWarning, text});
  NoteFinding();
}

void TellUnreadable(const std::string& file, int error, std::string_view program) {
  if (program.empty()) {
    ReportTerminal("The initializationfile could not be read succesfully.");
    ReportTerminal("  " + file + ": " + std::strerror(error));
  } else {
    ReportTerminal(std::string(program) + ": cannot read the settings file " + file + ": " +
                   std::strerror(error));
  }
  if (error == ENOENT) ReportTerminal("  " + std::string(kNoSettingsFileHint));
}

}  // namespace

// turn_ is initialised before this body runs, so the directory's turn is already held when
// abandoned temporaries are removed; without it, those of a run still at work could be deleted.
RunSetup::RunSetup(bool quiet, LocationSink sink) {
  REPORT_OPEN = false;
  ClearNotes();
  SetQuiet(quiet);
  SetLocationSink(sink);
  RemoveAbandonedTemporaries(".");
}

RunSetup::~RunSetup() {
  SetLocationSink(nullptr);
}

bool RunSetup::ReadSettings(const std::string& file, SETTINGS& settings, std::string_view program) {
  // Set first, so that a return before READ_SETTINGS leaves the caller with the defaults.
  settings = DefaultSettings();
  const FILE_SPEC name = MakeFileSpec(file);
  TextReader text;
  bool ok = false;
  int16_t code = -1;
  Text132 message = BlankText();
  // An overlong name is told as ENAMETOOLONG here, before any attempt to open it.
  if (file.size() > static_cast<size_t>(kFieldWidth)) {
    TellUnreadable(file, ENAMETOOLONG, program);
    return false;
  }
  OPEN_FILE(text, name, ok, code, message);
  if (!ok || code != 0) {
    TellUnreadable(file, code, program);
    return false;
  }
  // The open above only tests that the file can be read; READ_SETTINGS gets the reader closed,
  // along with the name.
  CLOSE_FILE(text, code);
  SettingsNotes notes;
  READ_SETTINGS(text, settings, name, ok, message, code, &notes);
  if (!ok) {
    TellUnreadable(file, code, program);
    return false;
  }
  if (!notes.rejection.empty()) {
    TellSettingsNote(file, "Settings file " + file + " rejected (" + notes.rejection +
                               "); the default settings are used.");
  }
  for (const std::string& document : notes.ignored_documents) {
    TellSettingsNote(file, "Document " + document + " ignored: the settings name more than " +
                               std::to_string(kMaxInputFiles) + " documents.");
  }
  for (const std::string& module : notes.ignored_modules) {
    TellSettingsNote(file, "Module entry " + module + " ignored: the settings list more than " +
                               std::to_string(kMaxModules) + " modules.");
  }
  return true;
}

}  // namespace nork
