// nork set: changes one setting of an existing settings file through the
// settings library and writes the file again, keeping every other setting.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "settings/arguments.h"
#include "settings/settings.h"
#include "tool/settings_edit.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

constexpr const char* kProgram = "nork set";

// Reads the settings file; false after a line on standard error when it
// cannot be read, fails its checks, or holds entries the record has no room
// for (writing it again would drop them).
bool ReadWholeSettings(const std::string& name, SETTINGS& s) {
  TextReader file;
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  SettingsNotes notes;
  READ_SETTINGS(file, s, MakeFileSpec(name), ok, message, code, &notes);
  if (!ok) {
    std::cerr << kProgram << ": cannot read the settings file " << name << ": "
              << (code != 0 ? std::strerror(code) : std::string(TrimmedText(message)))
              << "; run nork init to write one\n";
    return false;
  }
  if (code == 1) {
    std::cerr << kProgram << ": " << name << " fails the settings checks (" << notes.rejection
              << "); nothing changed\n";
    return false;
  }
  if (!notes.ignored_documents.empty() || !notes.ignored_modules.empty()) {
    std::cerr << kProgram << ": " << name
              << " lists more documents or modules than a settings file holds; nothing "
                 "changed\n";
    return false;
  }
  return true;
}

int RunSet(const std::vector<std::string>& args) {
  std::string name = "NORK.INI";
  std::vector<std::string> words;  // the KEY and its VALUEs
  ArgumentReader in(args);
  while (in.More()) {
    std::string word;
    if (!words.empty()) {
      // After the KEY every argument is a value, '-' first or not (an option
      // marker, a bracket).
      in.Take(word);
      words.push_back(word);
    } else if (in.Value("--settings", "a file name", name)) {
      continue;
    } else if (in.Operand(word)) {
      words.push_back(word);
    } else {
      in.Reject();
    }
  }
  if (in.Failed()) return ToolUsageError(kSetCommand, in.Error());
  if (words.empty()) return ToolUsageError(kSetCommand, "which setting? (a KEY)");
  const std::string key = words.front();
  const std::vector<std::string> values(words.begin() + 1, words.end());
  const SettingKey* found = FindSettingKey(key);
  if (found == nullptr) return ToolUsageError(kSetCommand, "unknown setting '" + key + "'");
  if (!found->list && values.size() != 1)
    return ToolUsageError(kSetCommand, key + " takes one value: " + std::string(found->values));

  SETTINGS s = DefaultSettings();
  if (!ReadWholeSettings(name, s)) return 2;
  if (const auto problem = ApplySetting(s, key, values))
    return ToolUsageError(kSetCommand, *problem);
  return WriteSettingsFileWhole(name, s, kProgram) ? 0 : 2;
}

std::string SetHelp() {
  std::string help =
      "Changes one setting of an existing settings file (NORK.INI, or FILE with\n"
      "--settings) and writes the file again; every other setting stays as it\n"
      "was. The file is written under a temporary name, synced to the disk, and\n"
      "takes the old one's place only when it is whole. A file that fails the\n"
      "settings checks, or lists more documents or modules than it can hold, is\n"
      "left alone.\n"
      "\n"
      "Settings (a list setting takes any number of values; none empties it):\n";
  for (const SettingKey& key : SettingKeys()) {
    std::string line = "  " + std::string(key.name);
    line.resize(20, ' ');
    help += line + std::string(key.values) + "\n";
  }
  help +=
      "\n"
      "Example: nork set modules-dir out/\n"
      "\n"
      "Exit status: 0 written, 2 usage error, a settings file that cannot be\n"
      "read or written, or one left alone.\n";
  return help;
}

const std::string kSetHelp = SetHelp();

}  // namespace

const ToolCommand kSetCommand = {
    "set",
    "[--settings FILE] KEY VALUE...",
    "change one setting of NORK.INI, keeping the others",
    kSetHelp,
    RunSet,
};

}  // namespace nork
