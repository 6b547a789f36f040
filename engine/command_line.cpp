/*
 * Turns the argument list into an EngineOptions and holds the usage and help texts.
 * ParseCommandLine starts from the defaults of EngineOptions and tries one option after another
 * through an ArgumentReader, which also gathers the problems. After the loop it checks the one
 * rule that ties two options together and then returns either the options or the reader's error
 * line. Help and version requests are only noted as an action for the caller.
 */
#include "engine/command_line.h"

#include <string_view>

#include "settings/arguments.h"

namespace nork {
namespace {

// "--line-directives" alone (named) or "--line-directives=named|absolute".
void TakeDirectiveForm(const std::string& form, EngineOptions& options, ArgumentReader& in) {
  // A wrong form is reported before either option is touched, so it cannot switch directives on.
  if (form != "named" && form != "absolute") {
    in.Fail("option --line-directives takes named or absolute, not '" + form + "'");
    return;
  }
  options.line_directives = true;
  // Assigned both ways, not just set, so the last use decides: absolute followed by a bare
  // --line-directives ends as named.
  options.absolute_paths = form == "absolute";
}

}  // namespace

// On success `error` is left as it was; on failure the options read so far are discarded.
std::optional<EngineOptions> ParseCommandLine(const std::vector<std::string>& args,
                                              std::string& error) {
  EngineOptions options;
  // stamp_file has a default name, so its content cannot show whether --stamp was given; even
  // --stamp .nork.stamp has to count as given.
  bool stamp_given = false;
  ArgumentReader in(args);
  while (in.More()) {
    // Set anew on each pass, so the value of an earlier --line-directives=absolute does not carry
    // over to a bare one.
    std::string form = "named";
    // The loop goes on after a help or version request, and the later of the two requests wins.
    if (in.Flag("--help") || in.Flag("-h")) {
      options.action = EngineOptions::Action::kHelp;
    } else if (in.Flag("--version") || in.Flag("-V")) {
      options.action = EngineOptions::Action::kVersion;
    } else if (in.Flag("--strict")) {
      options.strict = true;
    } else if (in.Flag("--locations")) {
      options.locations = true;
    } else if (in.Flag("--map")) {
      options.map = true;
    } else if (in.OptionalValue("--line-directives", form)) {
      TakeDirectiveForm(form, options, in);
    } else if (in.Flag("--keep-tabs")) {
      options.keep_tabs = true;
    } else if (in.Flag("--force")) {
      options.force = true;
    } else if (in.Flag("--quiet") || in.Flag("-q")) {
      options.quiet = true;
    } else if (in.Value("--settings", "a file name", options.settings_file) ||
               in.Value("--deps", "a file name", options.deps_file)) {
      // The values went straight into options, so nothing is left to note.
      continue;
    } else if (in.Value("--stamp", "a file name", options.stamp_file)) {
      stamp_given = true;
    } else {
      // Comes last because it is reached only when none of the options above matched.
      in.Reject();
    }
  }
  // Checked after the loop because the two may come in either order: --stamp s --deps d is
  // accepted. An earlier failure skips the check and so keeps its own message.
  if (!in.Failed() && stamp_given && options.deps_file.empty()) {
    in.Fail("option --stamp needs --deps");
  }
  if (in.Failed()) {
    error = in.Error();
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

// Starts with UsageText so the synopsis is written once. The settings file, stamp name and exit
// statuses are spelled out here as text, so a change to the defaults of EngineOptions or to the
// kStatus constants has to be repeated in it, and a new branch in ParseCommandLine needs its lines
// in both texts. The adjacent literals join into one string, so a missing \n runs two lines
// together.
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
         "                   warning:, note:), the form editors jump from, in\n"
         "                   document order when the run ends\n"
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
