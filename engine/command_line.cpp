#include "engine/command_line.h"

#include <string_view>

namespace nork {
namespace {

// "--name VALUE" or "--name=VALUE"; i moves past what was used.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string_view name,
               std::string& value, std::string& error) {
  const std::string& arg = args[i];
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
  } else if (i + 1 < args.size()) {
    value = args[++i];
  } else {
    error = "option " + std::string(name) + " needs a file name";
    return false;
  }
  if (value.empty()) {
    error = "option " + std::string(name) + " needs a file name";
    return false;
  }
  return true;
}

bool IsOption(const std::string& arg, std::string_view name) {
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                         arg[name.size()] == '=');
}

// "--line-directives" or "--line-directives=named|absolute".
bool TakeDirectiveForm(const std::string& arg, EngineOptions& options, std::string& error) {
  constexpr std::string_view kName = "--line-directives";
  const std::string_view form =
      arg.size() > kName.size() ? std::string_view(arg).substr(kName.size() + 1) : "named";
  if (form != "named" && form != "absolute") {
    error = "option --line-directives takes named or absolute, not '" + std::string(form) + "'";
    return false;
  }
  options.line_directives = true;
  options.absolute_paths = form == "absolute";
  return true;
}

}  // namespace

std::optional<EngineOptions> ParseCommandLine(const std::vector<std::string>& args,
                                              std::string& error) {
  EngineOptions options;
  bool stamp_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.action = EngineOptions::Action::kHelp;
    } else if (arg == "--version" || arg == "-V") {
      options.action = EngineOptions::Action::kVersion;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--locations") {
      options.locations = true;
    } else if (arg == "--map") {
      options.map = true;
    } else if (IsOption(arg, "--line-directives")) {
      if (!TakeDirectiveForm(arg, options, error)) return std::nullopt;
    } else if (arg == "--keep-tabs") {
      options.keep_tabs = true;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (IsOption(arg, "--settings")) {
      if (!TakeValue(args, i, "--settings", options.settings_file, error)) return std::nullopt;
    } else if (IsOption(arg, "--deps")) {
      if (!TakeValue(args, i, "--deps", options.deps_file, error)) return std::nullopt;
    } else if (IsOption(arg, "--stamp")) {
      if (!TakeValue(args, i, "--stamp", options.stamp_file, error)) return std::nullopt;
      stamp_given = true;
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    } else {
      error = "unexpected argument '" + arg + "'";
      return std::nullopt;
    }
  }
  if (stamp_given && options.deps_file.empty()) {
    error = "option --stamp needs --deps";
    return std::nullopt;
  }
  return options;
}

std::string UsageText() {
  return "Usage: NORK_2 [--settings FILE] [--strict] [--quiet]\n"
         "              [--deps FILE [--stamp FILE]] [--locations] [--map [--force]]\n"
         "              [--line-directives[=named|absolute]] [--keep-tabs]\n"
         "       NORK_2 --help | --version\n";
}

std::string HelpText() {
  return UsageText() +
         "\n"
         "Extracts program modules from the documents named in the settings file\n"
         "(NORK.INI of the current directory) and reports on the terminal, and in\n"
         "the report file when the settings ask for one.\n"
         "\n"
         "  --settings FILE  read FILE instead of NORK.INI\n"
         "  --strict         end with status 1 when the run reported anything that\n"
         "                   needs the author: a diagnostic of class error, an open\n"
         "                   slot, a cut cycle, a rejected settings file, a line cut\n"
         "                   at 132 characters, an ignored document or module entry,\n"
         "                   a document without command lines, no module written,\n"
         "                   a module no longer produced (with --map)\n"
         "  --quiet          show only diagnostics, open slots, cycles and failures on\n"
         "                   the terminal; the report file stays complete\n"
         "  --deps FILE      after a run that ends with 0, write make rules to FILE\n"
         "                   (NORK_MODULES, NORK_DOCUMENTS, a stamp that depends on\n"
         "                   the settings file and the documents, each module\n"
         "                   coming with the stamp) and touch the stamp; a run\n"
         "                   that ends with 1 or 2 leaves both as they were\n"
         "  --stamp FILE     the stamp of --deps (default .nork.stamp)\n"
         "  --locations      also print each diagnostic, open slot and step of a\n"
         "                   cycle on standard error as FILE:LINE: error: TEXT (or\n"
         "                   warning:, note:), the form editors jump from\n"
         "  --map            after a run that wrote modules, write the source map\n"
         "                   NORK_MAP.JSON: where each module line came from, and\n"
         "                   what each module and document held; a module that was\n"
         "                   edited since the run that wrote the map is left as it\n"
         "                   is, with a line that says so, and the run ends with 2\n"
         "  --force          with --map, replace edited modules too\n"
         "  --line-directives[=named|absolute]\n"
         "                   give every C-family module (.c .h .cc .cpp .cxx .hh .hpp\n"
         "                   .hxx .C .H .m .mm .y .l .cu .i) #line directives, as\n"
         "                   LINENUMBER on its main stub does, so that compilers and\n"
         "                   debuggers name document lines; the documents are named\n"
         "                   as the settings name them (named, the default) or by\n"
         "                   absolute path (absolute), which also applies to modules\n"
         "                   with LINENUMBER\n"
         "  --keep-tabs      every module keeps the leading whitespace of its lines as\n"
         "                   in the document (tabs stay tabs), as Makefile, makefile,\n"
         "                   GNUmakefile, *.mk and *.mak modules always do\n"
         "  -h, --help       show this help and exit\n"
         "  -V, --version    show the version and exit\n"
         "\n"
         "Exit status:\n"
         "  0  the run completed (also with diagnostics, unless --strict)\n"
         "  1  with --strict: the run completed and reported findings\n"
         "  2  the run stopped or could not read its input (settings file missing,\n"
         "     a document that does not open, a capacity, disk-full or input/output\n"
         "     stop), a module edited since the last run was left as it is, or the\n"
         "     command line was wrong\n"
         "\n"
         "Environment: NORK_DIR names the directory of the message file NORK_MSG.DAT;\n"
         "without it the file is looked for beside the program, then in\n"
         "../share/nork relative to it.\n";
}

}  // namespace nork
