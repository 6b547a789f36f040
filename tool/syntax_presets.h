// The command-line syntaxes that nork init offers: the comment brackets of a
// family of languages, with the command character, END string and option
// marker that go with them. Every preset passes the settings checks.
#pragma once

#include <span>
#include <string_view>

#include "settings/settings.h"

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
// The preset whose command lines the text holds most often: lines that,
// without their leading and trailing blanks, start with the left bracket
// and two command characters and end with two command characters and the
// right bracket. On a tie the earlier preset wins; nullptr when no line of
// the text is a command line of any preset.
const SyntaxPreset* GuessSyntaxPreset(std::string_view text);
// The default settings with the preset's syntax, held as the settings reader
// holds it: the command character ends the left and starts the right bracket.
SETTINGS SettingsWithSyntax(const SyntaxPreset& preset);

}  // namespace nork
