#include "settings/syntax_presets.h"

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

// A command line of the preset: the left bracket and the command character
// twice, a name or options with something other than command characters, the
// command character twice and the right bracket.
bool IsCommandLineOf(const SyntaxPreset& preset, std::string_view line) {
  const std::string_view left = preset.left;
  const std::string_view right = preset.right;
  const char c = preset.command;
  if (line.size() < left.size() + right.size() + 5) return false;
  if (!line.starts_with(left) || !line.ends_with(right)) return false;
  const std::string_view inner = line.substr(left.size(), line.size() - left.size() - right.size());
  return inner[0] == c && inner[1] == c && inner[inner.size() - 1] == c &&
         inner[inner.size() - 2] == c &&
         inner.substr(2, inner.size() - 4).find_first_not_of(c) != std::string_view::npos;
}

// The brackets of a preset's settings: its comment's, with the command
// character inside.
TEXT_LINE LeftBracketOf(const SyntaxPreset& preset) {
  return MakeTextLine(std::string(preset.left) + preset.command);
}
TEXT_LINE RightBracketOf(const SyntaxPreset& preset) {
  return MakeTextLine(preset.command + std::string(preset.right));
}

// Compared field by field: whole settings are far larger than the fields.
bool SameSyntax(const SyntaxPreset& preset, const SETTINGS& s) {
  return LeftBracketOf(preset) == s.LEFT_COMMENT && RightBracketOf(preset) == s.RIGHT_COMMENT &&
         preset.command == s.COMMAND_CHAR;
}

std::string_view TrimBlanks(std::string_view line) {
  constexpr std::string_view kBlanks = " \t\r\f\v";
  const size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

SyntaxGuess::SyntaxGuess() : SyntaxGuess(nullptr) {}

SyntaxGuess::SyntaxGuess(const SETTINGS& current) : SyntaxGuess(&current) {}

SyntaxGuess::SyntaxGuess(const SETTINGS* current) : counts_(std::size(kPresets), 0) {
  for (size_t i = 0; i < counts_.size(); ++i) {
    if (current != nullptr && SameSyntax(kPresets[i], *current)) {
      counts_[i] = -1;
    } else {
      first_characters_[static_cast<unsigned char>(kPresets[i].left[0])] = true;
    }
  }
}

bool SyntaxGuess::Look(std::string_view line) {
  // Most lines open with no bracket at all: one look at their first character.
  if (line.empty() || !first_characters_[static_cast<unsigned char>(line[0])]) return false;
  bool found = false;
  for (size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i] >= 0 && IsCommandLineOf(kPresets[i], line)) {
      ++counts_[i];
      found = true;
    }
  }
  return found;
}

const SyntaxPreset* SyntaxGuess::Best() const {
  size_t best = 0;
  for (size_t i = 1; i < counts_.size(); ++i) {
    if (counts_[i] > counts_[best]) best = i;
  }
  return counts_[best] > 0 ? &kPresets[best] : nullptr;
}

void SyntaxGuess::Clear() {
  for (int& count : counts_) count = std::min(count, 0);
}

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
  SyntaxGuess guess;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    guess.Look(TrimBlanks(text.substr(0, end)));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return guess.Best();
}

SETTINGS SettingsWithSyntax(const SyntaxPreset& preset) {
  SETTINGS s = DefaultSettings();
  s.COMMAND_CHAR = preset.command;
  s.LEFT_COMMENT = LeftBracketOf(preset);
  s.RIGHT_COMMENT = RightBracketOf(preset);
  s.END_STRING = MakeTextLine(preset.end);
  s.OPTION_MARKER = preset.marker;
  return s;
}

}  // namespace nork
