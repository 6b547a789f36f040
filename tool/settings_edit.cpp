/*
 * Changes one setting of a settings record and writes a record out as a whole file. The key is
 * looked up in a fixed table that tells single values from lists; the change is made on a copy,
 * which replaces the caller's record once the value and then the whole record have passed their
 * checks. The brackets are stored joined with the command character, so a change to any of the
 * three rebuilds both. Writing is a separate step that the caller takes after a successful change.
 */
#include "tool/settings_edit.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "engine/text/replacing_file.h"
#include "settings/syntax_presets.h"

namespace nork {
namespace {

// The names must match the literals that SetOne and SetList compare with. The flag picks between
// those two functions, and SetList treats every list key other than "documents" as the modules, so
// a new list key needs a branch there.
constexpr SettingKey kKeys[] = {
    {"syntax", "NAME (nork init --list-syntaxes)", false},
    {"left-comment", "TEXT (without the command character)", false},
    {"right-comment", "TEXT (without the command character)", false},
    {"command-char", "CHARACTER", false},
    {"end-string", "TEXT", false},
    {"option-marker", "CHARACTER", false},
    {"mode", "interactive|auto|debug|helpful", false},
    {"fault-correction", "yes|no", false},
    {"destination", "terminal|file|both|none", false},
    {"report", "FILE", false},
    {"documents", "DOCUMENT...", true},
    {"module-mode", "omitted|extracted", false},
    {"modules", "MODULE... (FILE values of main stubs)", true},
    {"modules-dir", "DIR", false},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return UP_CASE(x) == UP_CASE(y); });
}

// The keyword whose word (before any '_') the value names, in any case.
std::optional<std::string_view> ChooseWord(std::string_view value,
                                           std::initializer_list<std::string_view> keywords) {
  // The result is the keyword as listed, not as typed: "auto" matches the AUTO of AUTO_MODE and
  // gives AUTO_MODE. A keyword without '_' is its own word, since substr then takes all of it.
  for (std::string_view keyword : keywords) {
    const std::string_view word = keyword.substr(0, keyword.find('_'));
    if (SameIgnoringCase(value, word) || SameIgnoringCase(value, keyword)) return keyword;
  }
  return std::nullopt;
}

// Shows the short words that ChooseWord accepts: INTERACTIVE_MODE and AUTO_MODE become
// "interactive, auto".
std::string Choices(std::initializer_list<std::string_view> keywords) {
  std::string text;
  for (std::string_view keyword : keywords) {
    if (!text.empty()) text += ", ";
    for (char c : keyword.substr(0, keyword.find('_'))) text += static_cast<char>(std::tolower(c));
  }
  return text;
}

std::optional<std::string> SetKeyword(Text132& field, std::string_view value,
                                      std::initializer_list<std::string_view> keywords) {
  const auto keyword = ChooseWord(value, keywords);
  if (!keyword) return "'" + std::string(value) + "' is not one of " + Choices(keywords);
  field = MakeText(*keyword);
  return std::nullopt;
}

// Counts bytes, so a character that UTF-8 writes in several bytes is refused.
std::optional<std::string> SetCharacter(char& field, const std::string& value) {
  if (value.size() != 1) return "'" + value + "' is not one character";
  field = value[0];
  return std::nullopt;
}

std::optional<std::string> SetBracketText(TEXT_LINE& field, const std::string& value) {
  // One less than kMaxBracket, because JoinBrackets adds the command character to the same field.
  if (value.empty() || value.size() >= static_cast<size_t>(kMaxBracket))
    return "'" + value + "' is not 1 to " + std::to_string(kMaxBracket - 1) + " characters";
  field = MakeTextLine(value);
  return std::nullopt;
}

std::optional<std::string> SetFileName(FILE_SPEC& field, const std::string& value,
                                       std::string_view what) {
  if (const std::string problem = FileNameProblem(value, what); !problem.empty()) return problem;
  field = MakeFileSpec(value);
  return std::nullopt;
}

// The brackets as the record holds them: the command character ends the
// left and starts the right one.
void JoinBrackets(SETTINGS& s, std::string_view left, std::string_view right) {
  s.LEFT_COMMENT = MakeTextLine(std::string(left) + s.COMMAND_CHAR);
  s.RIGHT_COMMENT = MakeTextLine(s.COMMAND_CHAR + std::string(right));
}

// Undoes JoinBrackets by dropping the last character; an empty field has no command character to
// drop.
std::string_view LeftBracket(const SETTINGS& s) {
  const std::string_view left = TextOf(s.LEFT_COMMENT);
  return left.empty() ? left : left.substr(0, left.size() - 1);
}

std::string_view RightBracket(const SETTINGS& s) {
  const std::string_view right = TextOf(s.RIGHT_COMMENT);
  return right.empty() ? right : right.substr(1);
}

std::optional<std::string> SetOne(SETTINGS& s, std::string_view key, const std::string& value) {
  // Copied before anything changes: JoinBrackets overwrites the fields these are cut from, and a
  // new command character needs the bare texts again.
  const std::string left(LeftBracket(s)), right(RightBracket(s));
  if (key == "syntax") {
    const SyntaxPreset* preset = FindSyntaxPreset(value);
    if (preset == nullptr) return "unknown syntax '" + value + "'";
    // The five syntax fields are taken from the preset's record; every other setting of s stays.
    const SETTINGS with = SettingsWithSyntax(*preset);
    s.LEFT_COMMENT = with.LEFT_COMMENT;
    s.RIGHT_COMMENT = with.RIGHT_COMMENT;
    s.COMMAND_CHAR = with.COMMAND_CHAR;
    s.END_STRING = with.END_STRING;
    s.OPTION_MARKER = with.OPTION_MARKER;
    return std::nullopt;
  }
  if (key == "left-comment" || key == "right-comment") {
    // A scratch field for the length check; the value reaches the record through JoinBrackets.
    TEXT_LINE checked{};
    if (auto problem = SetBracketText(checked, value)) return problem;
    JoinBrackets(s, key == "left-comment" ? value : left, key == "right-comment" ? value : right);
    return std::nullopt;
  }
  if (key == "command-char") {
    if (auto problem = SetCharacter(s.COMMAND_CHAR, value)) return problem;
    // Without this both brackets would still hold the old command character.
    JoinBrackets(s, left, right);
    return std::nullopt;
  }
  if (key == "end-string") {
    // Stored without the command character, so it may be one longer than a bracket.
    if (value.empty() || value.size() > static_cast<size_t>(kMaxBracket))
      return "'" + value + "' is not 1 to " + std::to_string(kMaxBracket) + " characters";
    s.END_STRING = MakeTextLine(value);
    return std::nullopt;
  }
  if (key == "option-marker") return SetCharacter(s.OPTION_MARKER, value);
  if (key == "mode")
    return SetKeyword(s.MODE, value,
                      {"INTERACTIVE_MODE", "AUTO_MODE", "DEBUG_MODE", "HELPFUL_MODE"});
  if (key == "fault-correction") {
    const auto keyword = ChooseWord(value, {"YES", "NO"});
    if (!keyword) return "'" + value + "' is not one of yes, no";
    s.FAULT_CORRECTION = *keyword == "YES";
    return std::nullopt;
  }
  if (key == "destination")
    return SetKeyword(s.DESTINATION, value, {"TERMINAL", "FILE", "BOTH", "NONE"});
  if (key == "report") return SetFileName(s.REPORT_FILE, value, "a report file name");
  if (key == "module-mode") return SetKeyword(s.MODULES_MODE, value, {"OMITTED", "EXTRACTED"});
  if (key == "modules-dir") {
    // An empty value clears the directory. It has to be caught here, since SetFileName refuses
    // empty names.
    if (value.empty()) {
      s.MODULE_DIRECTORY = MakeFileSpec("");
      return std::nullopt;
    }
    return SetFileName(s.MODULE_DIRECTORY, value, "a module directory");
  }
  // Reached for a single-value key of the table that has no branch above.
  return "unknown setting '" + std::string(key) + "'";
}

// A bad value in the middle leaves the entries before it already overwritten. ApplySetting
// therefore passes a copy and drops it on failure.
std::optional<std::string> SetList(SETTINGS& s, std::string_view key,
                                   std::span<const std::string> values) {
  if (key == "documents") {
    if (values.size() > static_cast<size_t>(kMaxInputFiles))
      return "at most " + std::to_string(kMaxInputFiles) + " documents";
    for (size_t i = 0; i < values.size(); ++i) {
      if (auto problem = SetFileName(s.INPUT_FILES[i], values[i], "a document name"))
        return problem;
    }
    // The count decides how many entries are in use: no values gives 0, and entries beyond the
    // count are not cleared.
    s.INPUT_COUNT = static_cast<int16_t>(values.size());
    return std::nullopt;
  }
  // The modules: each entry's directory is the module directory, where the
  // engine puts a listed module in extracted mode.
  if (values.size() > static_cast<size_t>(kMaxModules))
    return "at most " + std::to_string(kMaxModules) + " modules";
  for (size_t i = 0; i < values.size(); ++i) {
    if (auto problem = SetFileName(s.MODULES[i].NAME, values[i], "a module name")) return problem;
    s.MODULES[i].DIRECTORY = s.MODULE_DIRECTORY;
  }
  s.MODULE_COUNT = static_cast<int16_t>(values.size());
  return std::nullopt;
}

}  // namespace

std::span<const SettingKey> SettingKeys() {
  return kKeys;
}

// The pointer goes into the constant table and stays valid for the whole run; names are compared
// in exact case.
const SettingKey* FindSettingKey(std::string_view name) {
  for (const SettingKey& key : kKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// The order matters: front() and back() below need a name that is not empty.
std::string FileNameProblem(const std::string& name, std::string_view what) {
  const std::string thing(what);
  if (name.empty()) return thing + " is empty";
  const std::string quoted = "'" + name + "': ";
  if (name.size() > static_cast<size_t>(kFieldWidth))
    return quoted + thing + " has at most " + std::to_string(kFieldWidth) + " characters";
  if (name.find_first_of("\r\n") != std::string::npos)
    return quoted + thing + " cannot hold a line end";
  // The reader ends a list at a line that starts with '-' and drops the
  // blanks at the end of a line.
  if (name.front() == '-')
    return quoted + "a name that starts with '-' ends the list; write ./" + name;
  if (name.back() == ' ') return quoted + thing + " cannot end with a blank";
  return "";
}

std::optional<std::string> ApplySetting(SETTINGS& s, std::string_view key,
                                        std::span<const std::string> values) {
  const SettingKey* found = FindSettingKey(key);
  if (found == nullptr) return "unknown setting '" + std::string(key) + "'";
  if (!found->list && values.size() != 1) return std::string(key) + " takes one value";
  SETTINGS changed = s;
  // values[0] exists, since the count check above let exactly one value through for a key that is
  // no list.
  if (auto problem = found->list ? SetList(changed, key, values) : SetOne(changed, key, values[0]))
    return std::string(key) + ": " + *problem;
  // Checks the whole changed record, so a fault that was already in another field also refuses
  // this change.
  if (const std::string_view fault = KeywordFault(changed); !fault.empty())
    return std::string(key) + ": the settings would fail their checks: " + std::string(fault);
  s = changed;
  return std::nullopt;
}

bool WriteSettingsFileWhole(const std::string& name, const SETTINGS& s, std::string_view program) {
  ReplacingFile file;
  if (const int code = file.Open(name, ReplacingFile::Durability::kSynced); code != 0) {
    std::cerr << program << ": CANNOT CREATE FILE " << name << " (" << std::strerror(code) << ")\n";
    return false;
  }
  // A failed write is not looked at here; Commit reports it, as it does a failed sync or rename.
  WRITE_SETTINGS(file.File(), s);
  const ReplaceResult result = file.Commit();
  if (result.Done()) return true;
  std::cerr << program << ": CANNOT WRITE FILE " << name << " (" << result.Why() << ")\n";
  return false;
}

}  // namespace nork
