#include "engine/scan/source_scanner.h"

#include <cstring>
#include <string>

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/scan/line_recognizer.h"
#include "engine/scan/stub_builder.h"
#include "engine/text/report.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"

namespace nork {
namespace {

std::string WithFile(std::string_view text, const FILE_SPEC& spec) {
  std::string line(text);
  line += TextOf(spec);
  return line;
}

// A document that cannot be read: the line, then the system's reason, and
// the run has failed.
void ReportUnreadable(std::string_view text, const FILE_SPEC& spec, int16_t code) {
  ReportBoth(WithFile(text, spec));
  ReportBoth("  " + std::string(std::strerror(code)));
  NoteFailure();
}

// Every file is checked, also after a failure.
bool AllSourcesOpen(const SETTINGS& settings) {
  bool ok = true;
  for (int i = 0; i < settings.INPUT_COUNT; ++i) {
    if (const int16_t code = FT_CHECK_SOURCE(settings.INPUT_FILES[i]); code != 0) {
      ReportUnreadable("ERROR checking source file:  ", settings.INPUT_FILES[i], code);
      ok = false;
    }
  }
  return ok;
}

// Between stubs: command lines open stubs, everything else is passed over
// unless it looks like a broken command line. Prose is passed over as it is
// read, without a line record.
void ScanSource(STUB_LIST& list, const SETTINGS& settings) {
  LINE_RECORD line{};
  SCAN_RESULT result{kEmptyString, PLAIN_LINE, false};
  while (!FT_END_OF_SOURCE()) {
    SOURCE_LINE source;
    FT_READ_LN(source);
    if (!source.cut && SurelyPlain(source.kept.data(), source.length, settings)) continue;
    FT_FILL_LN(source, line);
    result.marker_seen = false;
    SP_CLEAR_BUFFER();
    SCAN_LINE(result, line, settings);
    switch (result.line_class) {
      case CMD_LINE:
        BUILD_C_S(list, settings, line, result);
        break;
      case END_LINE:
        DIAGNOST_ENTRY(kWarning, tags::kEndOutsideStub, line, kEmptySegment, MakeTextLine(""));
        break;
      case BRACKET_LINE:
        DIAGNOST_ENTRY(kError, tags::kBracketedWithoutCommand, line, kEmptySegment,
                       MakeTextLine(""));
        break;
      case RULE_LINE:
      case PLAIN_LINE:
        break;
    }
  }
}

}  // namespace

void SCAN_FILES(STUB_LIST& list, const SETTINGS& settings) {
  if (!AllSourcesOpen(settings)) return;
  for (int i = 0; i < settings.INPUT_COUNT; ++i) {
    const FILE_SPEC& spec = settings.INPUT_FILES[i];
    if (const int16_t code = FT_OPEN_SOURCE(spec); code != 0) {
      ReportUnreadable("ERROR opening source file:  ", spec, code);
      continue;
    }
    ProgressBoth(WithFile("Scanning file: ", spec));
    ScanSource(list, settings);
    FT_CLOSE_SOURCE();
  }
}

}  // namespace nork
