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
#include "settings/syntax_presets.h"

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

// What the scan of one document found out about its syntax.
struct DocumentSyntax {
  bool command_seen = false;  // a command line, or an END line between stubs
  int32_t first_guessed = 0;  // the line id of its first line in another syntax
};

// Between stubs: command lines open stubs, everything else is passed over
// unless it looks like a broken command line. Prose is passed over as it is
// read, without a line record, and lines without a bracket's character in
// them many at a time. Until a command line is met, every line is also shown
// to the guess of another syntax, one at a time.
void ScanSource(STUB_LIST& list, const SETTINGS& settings, SyntaxGuess& guess,
                DocumentSyntax& found) {
  LINE_RECORD line{};
  SCAN_RESULT result{kEmptyString, PLAIN_LINE, false};
  const PlainTest plain(settings);
  SOURCE_LINE source;  // FT_READ_LN sets every field
  // After a try that passed over nothing (the next line holds a bracket's
  // character, as prose in parentheses does), a few lines are read one at a
  // time before the next try.
  constexpr int kLinesBetweenTries = 8;
  int lines_until_try = 0;
  for (;;) {
    if (found.command_seen && --lines_until_try < 0 && plain.PassOverPlainLines() == 0) {
      lines_until_try = kLinesBetweenTries;
    }
    if (FT_END_OF_SOURCE()) break;
    FT_READ_LN(source);
    if (!found.command_seen && guess.Look(source.kept.substr(0, source.length)) &&
        found.first_guessed == 0) {
      found.first_guessed = source.line_id;
    }
    if (!source.cut && plain.SurelyPlain(source.kept.data(), source.length)) continue;
    FT_FILL_LN(source, line);
    result.marker_seen = false;
    SP_CLEAR_BUFFER();
    SCAN_LINE(result, line, settings);
    switch (result.line_class) {
      case CMD_LINE:
        found.command_seen = true;
        BUILD_C_S(list, settings, line, result);
        break;
      case END_LINE:
        found.command_seen = true;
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

// A word for the shell: quoted unless it is made of characters that the
// shell takes as they are.
std::string ShellWord(std::string_view word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._-/+,:=@%") == std::string_view::npos;
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A document in which no command line was found: the author is told in
// which syntax the settings look for them and, when the lines are command
// lines of another syntax of nork init, how to switch to it (naming the
// documents again, which nork init would otherwise drop). A finding.
void ReportNoCommandLines(const FILE_SPEC& spec, const SETTINGS& settings,
                          std::string_view settings_file, const SyntaxPreset* guessed,
                          const DocumentSyntax& found) {
  const std::string_view left = TextOf(settings.LEFT_COMMENT);
  const std::string_view right = TextOf(settings.RIGHT_COMMENT);
  std::string text = "no command lines in the syntax of ";
  text += settings_file;
  text += " (brackets ";
  text += left.substr(0, left.empty() ? 0 : left.size() - 1);
  text += ' ';
  text += right.substr(right.empty() ? 0 : 1);
  text += ", command character ";
  text += settings.COMMAND_CHAR;
  text += ')';
  ReportBoth(std::string(TextOf(spec)) + ": " + text);
  int32_t line = 1;
  if (guessed != nullptr) {
    std::string hint = "these lines look like the " + std::string(guessed->name) +
                       " syntax: nork init --syntax " + std::string(guessed->name) + " --force";
    for (int i = 0; i < settings.INPUT_COUNT; ++i) {
      hint += ' ';
      hint += ShellWord(TextOf(settings.INPUT_FILES[i]));
    }
    ReportBoth(hint);
    text += "; ";
    text += hint;
    LINE_RECORD first{};
    first.line_id = found.first_guessed;
    line = FT_GET_LINE_NUMBER(first);
  }
  ReportLocation(Location{std::string(TextOf(spec)), line, kSeverityWarning, text});
  NoteFinding();
}

}  // namespace

void SCAN_FILES(STUB_LIST& list, const SETTINGS& settings, std::string_view settings_file) {
  if (!AllSourcesOpen(settings)) return;
  SyntaxGuess guess(settings);
  for (int i = 0; i < settings.INPUT_COUNT; ++i) {
    const FILE_SPEC& spec = settings.INPUT_FILES[i];
    if (const int16_t code = FT_OPEN_SOURCE(spec); code != 0) {
      ReportUnreadable("ERROR opening source file:  ", spec, code);
      continue;
    }
    ProgressBoth(WithFile("Scanning file: ", spec));
    DocumentSyntax found;
    guess.Clear();
    ScanSource(list, settings, guess, found);
    if (!found.command_seen) {
      ReportNoCommandLines(spec, settings, settings_file, guess.Best(), found);
    }
    FT_CLOSE_SOURCE();
  }
}

}  // namespace nork
