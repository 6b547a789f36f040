// nork init: writes the settings file NORK.INI of the current directory,
// naming the documents, in the command-line syntax of a chosen language.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "settings/file_access.h"
#include "settings/settings.h"
#include "settings/syntax_presets.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "NORK.INI";

struct InitRequest {
  const SyntaxPreset* syntax = &SyntaxPresets().front();
  bool force = false;
  bool list = false;
  std::vector<std::string> documents;
};

// A command line of the preset, as a sample: "(*** NAME # OPTION ***)".
std::string SampleCommandLine(const SyntaxPreset& p) {
  return std::string(p.left) + p.command + p.command + " NAME " + p.marker + " OPTION " +
         p.command + p.command + std::string(p.right);
}

std::string PresetNames() {
  std::string names;
  for (const SyntaxPreset& p : SyntaxPresets())
    names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}

int ListSyntaxes() {
  for (const SyntaxPreset& p : SyntaxPresets()) {
    std::string line = std::string(p.name);
    line.resize(10, ' ');
    line += SampleCommandLine(p);
    line.resize(42, ' ');
    std::cout << line << "also " << p.aliases << "\n";
  }
  return 0;
}

// Why the settings file cannot hold this document's name as it is; empty when it can.
std::string DocumentProblem(const std::string& name) {
  if (name.empty()) return "a document name is empty";
  const std::string quoted = "'" + name + "': ";
  if (name.size() > static_cast<size_t>(kFieldWidth))
    return quoted + "a document name has at most " + std::to_string(kFieldWidth) + " characters";
  if (name.find_first_of("\r\n") != std::string::npos)
    return quoted + "a document name cannot hold a line end";
  // The reader ends the list of documents at a line that starts with '-'
  // and drops the blanks at the end of a line.
  if (name.front() == '-')
    return quoted + "a name that starts with '-' ends the list; write ./" + name;
  if (name.back() == ' ') return quoted + "a document name cannot end with a blank";
  return "";
}

// Reads the arguments into request; a message when they are not usable.
std::optional<std::string> ParseArguments(const std::vector<std::string>& args,
                                          InitRequest& request) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::string> syntax;
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--syntax") {
      if (i + 1 == args.size()) return "--syntax needs a NAME";
      syntax = args[++i];
    } else if (options && arg.starts_with("--syntax=")) {
      syntax = arg.substr(9);
    } else if (options && (arg == "--force" || arg == "-f")) {
      request.force = true;
    } else if (options && arg == "--list-syntaxes") {
      request.list = true;
    } else if (options && arg.starts_with("-") && arg != "-") {
      return "unknown option '" + arg + "'";
    } else if (const std::string problem = DocumentProblem(arg); !problem.empty()) {
      return problem;
    } else {
      request.documents.push_back(arg);
    }
    if (syntax) {
      request.syntax = FindSyntaxPreset(*syntax);
      if (request.syntax == nullptr)
        return "unknown syntax '" + *syntax + "'; choose one of " + PresetNames();
    }
  }
  if (request.documents.size() > static_cast<size_t>(kMaxInputFiles))
    return "at most " + std::to_string(kMaxInputFiles) + " documents";
  return std::nullopt;
}

// Writes s to the settings file; false after a message when that failed.
bool WriteSettingsFile(const SETTINGS& s) {
  TextFile file;
  bool ok = false;
  int16_t code = 0;
  Text132 message = BlankText();
  OPEN_FILE(file, MakeFileSpec(kSettingsFile), true, ok, code, message);
  if (ok) {
    WRITE_SETTINGS(file, s);
    CLOSE_FILE(file, code);
    if (code == 0) return true;
    message = MakeText(std::string("CANNOT WRITE FILE ") + kSettingsFile);
  }
  std::cerr << "nork init: " << TrimmedText(message) << " (" << std::strerror(code) << ")\n";
  return false;
}

int RunInit(const std::vector<std::string>& args) {
  InitRequest request;
  if (const auto problem = ParseArguments(args, request)) {
    return ToolUsageError(kInitCommand, *problem);
  }
  if (request.list) return ListSyntaxes();
  std::error_code error;
  if (!request.force && fs::exists(fs::symlink_status(kSettingsFile, error))) {
    std::cerr << "nork init: " << kSettingsFile
              << " exists already; nothing written (--force overwrites it)\n";
    return 1;
  }
  SETTINGS s = SettingsWithSyntax(*request.syntax);
  s.INPUT_COUNT = static_cast<int16_t>(request.documents.size());
  for (size_t i = 0; i < request.documents.size(); ++i) {
    s.INPUT_FILES[i] = MakeFileSpec(request.documents[i]);
    if (!fs::exists(request.documents[i], error))
      std::cerr << "nork init: warning: " << request.documents[i] << " does not exist yet\n";
  }
  if (!WriteSettingsFile(s)) return 2;
  if (request.syntax->name == "c") {
    std::cout << "nork init: C and C++ modules get #line directives, so that compilers and\n"
                 "debuggers name the documents' lines: with LINENUMBER on a main stub, or\n"
                 "for every such module with nork run --line-directives.\n";
  }
  return 0;
}

}  // namespace

const ToolCommand kInitCommand = {
    "init",
    "[--syntax NAME] [--force] [DOCUMENT...]",
    "write NORK.INI here, naming the documents, in the syntax of a language",
    "Writes the settings file NORK.INI in the current directory: the default\n"
    "settings, the comment brackets of the chosen language, and the DOCUMENTs\n"
    "to scan, in this order. The menu (nork menu) edits it further.\n"
    "\n"
    "  --syntax NAME     the language of the command lines: pascal (the\n"
    "                    default, (*** NAME ***)), c (/*** NAME ***/) and others;\n"
    "                    with c, nork init tells how C and C++ modules get #line\n"
    "                    directives (LINENUMBER, nork run --line-directives)\n"
    "  -f, --force       overwrite an existing NORK.INI\n"
    "  --list-syntaxes   list the syntaxes and exit\n"
    "\n"
    "Exit status: 0 written, 1 NORK.INI exists already (nothing written),\n"
    "2 usage error or a file that cannot be written.\n",
    RunInit,
};

}  // namespace nork
