/*
 * Keeps a fixed table of comment syntaxes and turns an entry into the settings that use it. A
 * caller gets an entry by name, or by having a source text scanned for lines framed in a preset's
 * style, and then passes it on to be merged into the default settings. Both lookups return a
 * pointer into the static table, so the result needs no freeing, and null when nothing matches.
 */
#include "tool/syntax_presets.h"

#include <algorithm>
#include <iterator>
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

// Aliases form one string split at single blanks; a doubled blank would create an empty alias that
// matches an empty name.
bool NamesPreset(const SyntaxPreset& preset, std::string_view name) {
  if (SameIgnoringCase(preset.name, name)) return true;
  std::string_view rest = preset.aliases;
  while (!rest.empty()) {
    const size_t blank = std::min(rest.find(' '), rest.size());
    if (SameIgnoringCase(rest.substr(0, blank), name)) return true;
    // The last alias has no blank after it, so the step is capped at what remains; removing more
    // than that is undefined.
    rest.remove_prefix(std::min(blank + 1, rest.size()));
  }
  return false;
}

// Stripping \r lets lines with CRLF endings still match a closing bracket.
std::string_view TrimBlanks(std::string_view line) {
  constexpr std::string_view kBlanks = " \t\r\f\v";
  const size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

bool IsCommandLineOf(const SyntaxPreset& p, std::string_view line) {
  const std::string open = std::string(p.left) + p.command + p.command;
  const std::string close = std::string(1, p.command) + p.command + std::string(p.right);
  // The length test stops the two ends from sharing characters: "(****)" starts with "(***" and
  // ends with "***)", but has 6 characters where 8 are needed.
  return line.size() >= open.size() + close.size() && line.starts_with(open) &&
         line.ends_with(close);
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

const SyntaxPreset* GuessSyntaxPreset(std::string_view text) {
  constexpr size_t kCount = std::size(kPresets);
  size_t lines[kCount] = {};
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = TrimBlanks(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    for (size_t i = 0; i < kCount; ++i) lines[i] += IsCommandLineOf(kPresets[i], line);
  }
  // On a tie the earlier table entry wins, so the order of the presets matters. With no hits this
  // yields index 0, hence the check for a count above zero.
  const size_t best = static_cast<size_t>(std::max_element(lines, lines + kCount) - lines);
  return lines[best] > 0 ? &kPresets[best] : nullptr;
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
