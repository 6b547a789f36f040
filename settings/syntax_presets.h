// The command-line syntaxes that nork init offers: the comment brackets of a
// family of languages, with the command character, END string and option
// marker that go with them. Every preset passes the settings checks.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "settings/text_reader.h"

namespace nork {

struct SyntaxPreset {
  std::string_view name;
  std::string_view aliases;  // other names for it, blank-separated
  std::string_view left;     // the comment brackets, without the command character
  std::string_view right;
  char command;
  std::string_view end;
  char marker;
};

std::span<const SyntaxPreset> SyntaxPresets();
// The preset with this name or alias, in any case; nullptr when there is none.
const SyntaxPreset* FindSyntaxPreset(std::string_view name);
// The preset whose command lines the text holds most often (as SyntaxGuess
// counts them, each line without its leading and trailing blanks). On a tie
// the earlier preset wins; nullptr when no line of the text is a command
// line of any preset.
const SyntaxPreset* GuessSyntaxPreset(std::string_view text);
// The default settings with the preset's syntax, held as the settings reader
// holds it: the command character ends the left and starts the right bracket.
SETTINGS SettingsWithSyntax(const SyntaxPreset& preset);

// Guesses from the lines of documents which preset they are written in: the
// one in whose syntax most of the lines are command lines. Made for settings,
// it leaves their syntax out, so that a guess always names another one.
class SyntaxGuess {
 public:
  SyntaxGuess();
  explicit SyntaxGuess(const SETTINGS& current);
  // Looks at one line without its leading and trailing blanks; true when it
  // is a command line in the syntax of a preset looked for.
  bool Look(std::string_view line);
  // The preset with the most command lines, the first of the table on a tie;
  // nullptr when no line was one.
  const SyntaxPreset* Best() const;
  void Clear();

 private:
  explicit SyntaxGuess(const SETTINGS* current);

  std::vector<int> counts_;     // per preset; -1 for the current syntax
  ByteSet first_characters_{};  // of the left brackets looked for
};

}  // namespace nork
