// nork init: writes the settings file NORK.INI of the current directory,
// naming the documents, in the command-line syntax of a chosen language.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "settings/arguments.h"
#include "settings/settings.h"
#include "settings/syntax_presets.h"
#include "tool/settings_edit.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

namespace fs = std::filesystem;

// A relative name, so the existence test and the write in RunInit both act on the directory the
// command is started in.
constexpr const char* kSettingsFile = "NORK.INI";

// ParseArguments fills this in and RunInit reads it. Most options become key and value pairs for
// ApplySetting, so they go through the same checks as a setting changed later.
struct InitRequest {
  const SyntaxPreset* syntax = nullptr;  // none given: guessed from the documents
  bool force = false;
  bool list = false;
  std::vector<std::string> documents;
  // Settings beyond the syntax and the documents, as nork set names them, in
  // the order they are applied.
  std::vector<std::pair<std::string, std::vector<std::string>>> settings;
  // Gathered apart from settings because a repeated option adds one name at a time, while the
  // modules setting takes the whole list in one call. After a successful parse at least one of the
  // two is empty.
  std::vector<std::string> extract, omit;
};

// A command line of the preset, as a sample: "(*** NAME # OPTION ***)".
std::string SampleCommandLine(const SyntaxPreset& p) {
  // Starting from a std::string makes each + an append. With a left bracket "(*" and the command
  // character '*', the doubled character gives the opening "(***".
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
    // resize pads with blanks and would cut a longer text, so names have 10 columns and samples
    // the next 32. The 23 characters of "(*** NAME # OPTION ***)" end at column 33 and get 9
    // blanks.
    line.resize(10, ' ');
    line += SampleCommandLine(p);
    line.resize(42, ' ');
    std::cout << line << "also " << p.aliases << "\n";
  }
  return 0;
}

// Reads the arguments into request; a message when they are not usable.
std::optional<std::string> ParseArguments(const std::vector<std::string>& args,
                                          InitRequest& request) {
  ArgumentReader in(args);
  while (in.More()) {
    std::string value;
    if (in.Operand(value)) {
      if (const std::string p = FileNameProblem(value, "a document name"); !p.empty()) return p;
      request.documents.push_back(value);
    } else if (in.Value("--syntax", "a name", value)) {
      // Leaving the loop here lets the reader's own error be returned below; going on would report
      // an unknown syntax instead.
      if (in.Failed()) break;
      request.syntax = FindSyntaxPreset(value);
      if (request.syntax == nullptr)
        return "unknown syntax '" + value + "'; choose one of " + PresetNames();
    } else if (in.Value("--modules-dir", "a directory name", value)) {
      request.settings.push_back({"modules-dir", {value}});
    } else if (in.Value("--report", "a file name", value)) {
      request.settings.push_back({"report", {value}});
      // One option gives two settings: the file name alone would not say that the report goes to
      // the terminal as well.
      request.settings.push_back({"destination", {"both"}});
    } else if (in.Value("--extract", "a module name", value)) {
      request.extract.push_back(value);
    } else if (in.Value("--omit", "a module name", value)) {
      request.omit.push_back(value);
    } else if (in.Flag("--force") || in.Flag("-f")) {
      request.force = true;
    } else if (in.Flag("--list-syntaxes")) {
      request.list = true;
    } else {
      in.Reject();
    }
  }
  if (in.Failed()) return in.Error();
  // RunInit stores the documents by index in INPUT_FILES and narrows their number to int16_t, so
  // the count has to be bounded before it gets there.
  if (request.documents.size() > static_cast<size_t>(kMaxInputFiles))
    return "at most " + std::to_string(kMaxInputFiles) + " documents";
  // Both lists would end in the one modules setting, which module-mode reads in one sense or the
  // other.
  if (!request.extract.empty() && !request.omit.empty())
    return "--extract and --omit do not go together";
  // The module list comes after the module directory, which its entries take.
  if (!request.extract.empty()) {
    // "--extract A --extract B" becomes module-mode extracted and then modules {A, B}. For --omit
    // the mode is left as the defaults have it.
    request.settings.push_back({"module-mode", {"extracted"}});
    request.settings.push_back({"modules", request.extract});
  } else if (!request.omit.empty()) {
    request.settings.push_back({"modules", request.omit});
  }
  return std::nullopt;
}

// The text of the documents that can be read, for the syntax guess.
std::string DocumentsText(const std::vector<std::string>& documents) {
  std::string text;
  for (const std::string& name : documents) {
    std::error_code error;
    // The overload with an error code answers false for a missing file and does not throw.
    // Documents that do not exist yet are allowed, so they just add nothing to the guess.
    if (!fs::is_regular_file(name, error)) continue;
    std::ifstream in(name, std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Keeps the last line of one document from running into the first line of the next when the
    // former has no line break at its end.
    text += '\n';
  }
  return text;
}

// The syntax asked for; otherwise the one the documents' command lines are
// written in, said on standard error with the other notes; otherwise the
// default.
const SyntaxPreset& ChooseSyntax(const InitRequest& request) {
  if (request.syntax != nullptr) return *request.syntax;
  if (const SyntaxPreset* guess = GuessSyntaxPreset(DocumentsText(request.documents))) {
    std::cerr << "nork init: the documents' command lines are in the " << guess->name
              << " syntax: " << SampleCommandLine(*guess) << "\n";
    return *guess;
  }
  // The same first preset that RunInit builds its settings from.
  return SyntaxPresets().front();
}

int RunInit(const std::vector<std::string>& args) {
  InitRequest request;
  if (const auto problem = ParseArguments(args, request)) {
    return ToolUsageError(kInitCommand, *problem);
  }
  // Listing comes before any look at NORK.INI, but after the parse, so wrong arguments are still a
  // usage error here.
  if (request.list) return ListSyntaxes();
  // A starting point to apply the options to. The final syntax is set further down, once it is
  // known that the file may be written, so the documents are not read for nothing.
  SETTINGS s = SettingsWithSyntax(SyntaxPresets().front());
  for (const auto& [key, values] : request.settings) {
    if (const auto problem = ApplySetting(s, key, values))
      return ToolUsageError(kInitCommand, *problem);
  }
  std::error_code error;
  // symlink_status looks at the link itself, so a symbolic link whose target is gone still counts
  // as an existing file and is kept unless --force is given.
  if (!request.force && fs::exists(fs::symlink_status(kSettingsFile, error))) {
    std::cerr << "nork init: " << kSettingsFile
              << " exists already; nothing written (--force overwrites it)\n";
    return 1;
  }
  const std::string syntax(ChooseSyntax(request).name);
  ApplySetting(s, "syntax", std::vector<std::string>{syntax});
  // The narrowing keeps the value because ParseArguments has limited the count to kMaxInputFiles.
  s.INPUT_COUNT = static_cast<int16_t>(request.documents.size());
  for (size_t i = 0; i < request.documents.size(); ++i) {
    s.INPUT_FILES[i] = MakeFileSpec(request.documents[i]);
    // A missing document is still written into the settings and costs a warning, not a failure, so
    // init can run before the documents are created.
    if (!fs::exists(request.documents[i], error))
      std::cerr << "nork init: warning: " << request.documents[i] << " does not exist yet\n";
  }
  if (!WriteSettingsFileWhole(kSettingsFile, s, "nork init")) return 2;
  // The hint goes to standard output after the file is in place; the notes and warnings above go
  // to standard error.
  if (syntax == "c") {
    std::cout << "nork init: C and C++ modules get #line directives, so that compilers and\n"
                 "debuggers name the documents' lines: with LINENUMBER on a main stub, or\n"
                 "for every such module with nork run --line-directives.\n";
  }
  return 0;
}

}  // namespace

// RunInit also hands this entry to ToolUsageError, so usage errors are reported for this command.
const ToolCommand kInitCommand = {
    "init",
    "[OPTION...] [DOCUMENT...]",
    "write NORK.INI here, naming the documents, in the syntax of a language",
    "Writes the settings file NORK.INI in the current directory: the default\n"
    "settings, the comment brackets of the chosen language, and the DOCUMENTs\n"
    "to scan, in this order. nork set changes one setting later; the menu\n"
    "(nork menu) edits them all.\n"
    "\n"
    "  --syntax NAME       the language of the command lines: pascal\n"
    "                      ((*** NAME ***)), c (/*** NAME ***/) and others.\n"
    "                      Without it, the syntax whose command lines the\n"
    "                      DOCUMENTs hold (said on standard error), else\n"
    "                      pascal. With c, nork init tells how C and C++\n"
    "                      modules get #line directives (LINENUMBER,\n"
    "                      nork run --line-directives)\n"
    "  --modules-dir DIR   write the modules into DIR (ending with /)\n"
    "  --extract MODULE    write only the listed modules (FILE values; repeat\n"
    "                      the option for each, at most 10)\n"
    "  --omit MODULE       write every module but the listed ones\n"
    "  --report FILE       write the run report to FILE as well as the terminal\n"
    "  -f, --force         overwrite an existing NORK.INI\n"
    "  --list-syntaxes     list the syntaxes and exit\n"
    "\n"
    "The file is written under a temporary name, synced to the disk, and takes\n"
    "the place of an old one only when it is whole.\n"
    "\n"
    "Exit status: 0 written, 1 NORK.INI exists already (nothing written),\n"
    "2 usage error or a file that cannot be written.\n",
    RunInit,
};

}  // namespace nork
