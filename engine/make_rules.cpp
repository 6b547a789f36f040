/*
 * Turns the file names of a run into makefile text and dates the stamp that the text hangs on. The
 * engine's run passes each name through WhyMakeCannotRead, builds the text with MakeRulesText once
 * all have passed, and calls TouchStamp last. The text spells a name through Escaped, by its place
 * in the makefile. TouchStamp sets the run's start, then lets StampTime correct what the file
 * system kept.
 */
#include "engine/make_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_io.h"

namespace nork {
namespace {

// Characters that make reads specially in a file name and takes literally
// after a backslash: in a rule, in a list that a rule or $(wildcard) reads.
constexpr std::string_view kBackslashed = " #:*?[]";

enum class Place { kList, kPrerequisite, kTarget };

// `name` as make reads it back at `place`: '$' doubled, the characters above
// after a backslash; in a target also '%' (else a pattern rule), and in a
// rule '=' through a variable (else a variable assignment).
std::string Escaped(std::string_view name, Place place) {
  // The name a=b%c.txt stays as it is in a list, becomes a$(NORK_EQUALS)b%c.txt as a prerequisite
  // and a$(NORK_EQUALS)b\%c.txt as a target.
  std::string out;
  for (const char c : name) {
    if (c == '$') {
      out += "$$";
    } else if (kBackslashed.find(c) != std::string_view::npos ||
               (c == '%' && place == Place::kTarget)) {
      out += '\\';
      out += c;
    } else if (c == '=' && place != Place::kList) {
      out += "$(NORK_EQUALS)";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsSpecialTarget(std::string_view name) {
  return name.size() > 1 && name[0] == '.' && std::all_of(name.begin() + 1, name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || c == '_';
         });
}

}  // namespace

std::string WhyMakeCannotRead(std::string_view name) {
  for (const char c : name) {
    // Where char is signed, a UTF-8 byte above 0x7f would be negative and pass for a control
    // character.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", u);
      return std::string("the control character ") + code;
    }
    if (c == ';' || c == '|' || c == '\\') {
      std::string why = "the character ' '";
      // Index 15 is the blank between the quotes; it moves if the wording changes.
      why[15] = c;
      return why;
    }
  }
  if (!name.empty() && name[0] == '~') return "a leading '~'";
  if (IsSpecialTarget(name)) return "the name of a special target";
  return "";
}

std::string MakeRulesText(const MakeRules& rules) {
  std::vector<std::string> modules;
  // Keeps the first of repeated modules, since make warns when a target gets a second recipe.
  for (const std::string& module : rules.modules) {
    if (std::find(modules.begin(), modules.end(), module) == modules.end()) {
      modules.push_back(module);
    }
  }
  const auto has_equals = [](const std::string& name) {
    return name.find('=') != std::string::npos;
  };
  const bool equals = has_equals(rules.settings_file) || has_equals(rules.stamp) ||
                      std::any_of(modules.begin(), modules.end(), has_equals) ||
                      std::any_of(rules.documents.begin(), rules.documents.end(), has_equals);
  const auto list = [](const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += ' ' + Escaped(name, Place::kList);
    return out;
  };

  std::string text = "# Make rules of the last NORK_2 run that ended with 0.\n";
  // Must come before the first rule, whose target could become the default goal; the last line
  // puts the saved value back.
  text += "NORK_DEFAULT_GOAL := $(.DEFAULT_GOAL)\n";
  // Defined ahead of the rules because make expands targets and prerequisites as it reads them.
  if (equals) text += "NORK_EQUALS := =\n";
  text += "NORK_MODULES :=" + list(modules) + "\n";
  text += "NORK_DOCUMENTS :=" + list(rules.documents) + "\n";
  const std::string stamp_target = Escaped(rules.stamp, Place::kTarget);
  text += stamp_target + ": " + Escaped(rules.settings_file, Place::kPrerequisite);
  for (const std::string& document : rules.documents) {
    text += ' ' + Escaped(document, Place::kPrerequisite);
  }
  text += '\n';
  const std::string stamp_prerequisite = Escaped(rules.stamp, Place::kPrerequisite);
  for (const std::string& module : modules) {
    text += Escaped(module, Place::kTarget) + ": " + stamp_prerequisite + " ; +\n";
  }
  for (const std::string& document : rules.documents) {
    text += Escaped(document, Place::kTarget) + ":\n";
  }
  // $(wildcard) returns only names that exist: with one of three modules missing the counts are 2
  // and 3, and the stamp becomes phony, so its recipe runs.
  text += "ifneq ($(words $(wildcard $(NORK_MODULES))),$(words $(NORK_MODULES)))\n";
  text += ".PHONY: " + stamp_target + "\n";
  text += "endif\n";
  text += ".DEFAULT_GOAL := $(NORK_DEFAULT_GOAL)\n";
  return text;
}

timespec StampTime(timespec stored, const std::vector<timespec>& inputs) {
  const auto not_older = [&](const timespec& t) {
    return t.tv_sec > stored.tv_sec || (t.tv_sec == stored.tv_sec && t.tv_nsec >= stored.tv_nsec);
  };
  // One input at or after the stored time is enough: with {100, 500} stored, an input at {100,
  // 500} gives {99, 500}, one at {100, 499} changes nothing.
  if (std::any_of(inputs.begin(), inputs.end(), not_older)) --stored.tv_sec;
  return stored;
}

int TouchStamp(const std::string& stamp, timespec start, const std::vector<std::string>& inputs) {
  const int fd = platform::Files().Open(stamp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  platform::Files().Close(fd);
  const auto set_time = [&](timespec time) {
    const timespec times[2] = {time, time};
    return platform::Files().Utimensat(AT_FDCWD, stamp.c_str(), times, 0) == 0 ? 0 : errno;
  };
  if (const int code = set_time(start); code != 0) return code;
  // Reads the time back, since a file system may keep it coarser than it was given, and the inputs
  // must be compared with the kept value.
  struct stat status {};
  if (platform::Files().Stat(stamp.c_str(), &status) != 0) return errno;
  std::vector<timespec> input_times;
  for (const std::string& input : inputs) {
    struct stat input_status {};
    if (platform::Files().Stat(input.c_str(), &input_status) == 0)
      input_times.push_back(input_status.st_mtim);
  }
  const timespec stamp_time = StampTime(status.st_mtim, input_times);
  // StampTime changes only the seconds, so equal seconds mean that the stamp already has its time.
  return stamp_time.tv_sec == status.st_mtim.tv_sec ? 0 : set_time(stamp_time);
}

}  // namespace nork
