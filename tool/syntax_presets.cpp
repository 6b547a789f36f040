#include "tool/syntax_presets.h"

#include <algorithm>
#include <string>

namespace nork {
namespace {

// The first preset is the default and gives exactly the default settings.
// A language whose comments run to the end of the line closes a command line
// with its comment character again, since a bracket must hold at least one
// character besides the command character; the option marker is then chosen
// outside the brackets.
constexpr SyntaxPreset kPresets[] = {
    {"pascal", "delphi modula ocaml", "(*", "*)", '*', "ENDOF", '#'},
    {"c", "cpp c++ java js javascript ts typescript css go rust cs csharp kotlin swift scala", "/*",
     "*/", '*', "ENDOF", '#'},
    {"shell", "sh bash python perl ruby make cmake r yaml toml", "#", "#", '*', "ENDOF", '@'},
    {"html", "xml svg", "<!--", "-->", '*', "ENDOF", '#'},
    {"sql", "ada lua haskell vhdl", "--", "--", '*', "ENDOF", '#'},
    {"lisp", "scheme clojure elisp asm", ";", ";", '*', "ENDOF", '#'},
    {"tex", "latex matlab erlang prolog postscript", "%", "%", '*', "ENDOF", '#'},
    {"fortran", "f90", "!", "!", '*', "ENDOF", '#'},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return UP_CASE(x) == UP_CASE(y); });
}

bool NamesPreset(const SyntaxPreset& preset, std::string_view name) {
  if (SameIgnoringCase(preset.name, name)) return true;
  std::string_view rest = preset.aliases;
  while (!rest.empty()) {
    const size_t blank = std::min(rest.find(' '), rest.size());
    if (SameIgnoringCase(rest.substr(0, blank), name)) return true;
    rest.remove_prefix(std::min(blank + 1, rest.size()));
  }
  return false;
}

}  // namespace

std::span<const SyntaxPreset> SyntaxPresets() {
  return kPresets;
}

const SyntaxPreset* FindSyntaxPreset(std::string_view name) {
  for (const SyntaxPreset& preset : kPresets) {
    if (NamesPreset(preset, name)) return &preset;
  }
  return nullptr;
}

SETTINGS SettingsWithSyntax(const SyntaxPreset& preset) {
  SETTINGS s = DefaultSettings();
  s.COMMAND_CHAR = preset.command;
  s.LEFT_COMMENT = MakeTextLine(std::string(preset.left) + preset.command);
  s.RIGHT_COMMENT = MakeTextLine(preset.command + std::string(preset.right));
  s.END_STRING = MakeTextLine(preset.end);
  s.OPTION_MARKER = preset.marker;
  return s;
}

}  // namespace nork
