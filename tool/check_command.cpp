// nork check: reads the documents like a run, writes no module, and tells
// in the FILE:LINE: form of compilers what a run would report (diagnostics,
// cycles, open slots) and what a run passes over in silence: stubs that no
// selected module reaches, END lines that name another stub than the one
// they close or cut a stub short, two spellings of one name, twins whose
// final order differs from their order in the documents, documents without
// a command line in the settings' syntax, settings that select no module,
// and leading tabs that a run expands in a module whose name says they matter.
#include <iostream>
#include <string>
#include <vector>

#include "settings/arguments.h"
#include "tool/analysed_run.h"
#include "tool/check_findings.h"
#include "tool/tool_command.h"

namespace nork {
namespace {

int RunCheck(const std::vector<std::string>& args) {
  std::string settings_file = "NORK.INI";
  bool strict = false;
  bool keep_tabs = false;
  ArgumentReader in(args);
  while (in.More()) {
    if (in.Flag("--strict")) {
      strict = true;
    } else if (in.Flag("--keep-tabs")) {
      keep_tabs = true;
    } else if (!in.Value("--settings", "a file name", settings_file)) {
      in.Reject();
    }
  }
  if (in.Failed()) return ToolUsageError(kCheckCommand, in.Error());
  // The findings read command lines back from all over the store (spellings,
  // places): the store stays in memory, where the file's cache of blocks
  // would read most blocks more than once.
  AnalysedRun run(settings_file, "nork check", DirectoryTurn::kWhileAlive, AnalysisFor::kViewing,
                  StorePlace::kMemory);
  if (!run.ok()) {
    std::cerr << run.report();
    return 2;
  }
  const std::vector<Location> found = CheckFindings(run.view(), settings_file, keep_tabs);
  bool serious = false;
  for (const Location& location : InDocumentOrder(run.locations(), found, run.documents())) {
    std::cout << LocationLine(location) << '\n';
    serious = serious || location.severity != kSeverityNote;
  }
  run.ExitProcess(strict && serious ? 1 : 0);
}

}  // namespace

const ToolCommand kCheckCommand = {
    "check",
    "[--settings FILE] [--strict] [--keep-tabs]",
    "read the documents like a run, write no module, tell what needs you",
    "Reads the settings file (NORK.INI, or FILE) and its documents as nork run\n"
    "does, writes no module, and prints one line per finding in the form\n"
    "compilers use, FILE:LINE: error|warning|note: TEXT:\n"
    "  - the run's diagnostics, cycles and open slots, and its notes on the\n"
    "    settings file (rejected, so the defaults are used; ignored entries);\n"
    "  - stubs that no selected module reaches;\n"
    "  - END lines that name another stub than the one they close, and slots or\n"
    "    stubs whose name begins with the END string (they end the stub);\n"
    "  - two spellings that reduce to one name (kv_get, kvget);\n"
    "  - twins whose final order differs from their order in the documents (a\n"
    "    note, with both orders);\n"
    "  - documents without a command line in the syntax of the settings (with\n"
    "    the syntax of nork init their lines look like), settings that\n"
    "    select no module;\n"
    "  - two main stubs that write one module file (an error: a run keeps the\n"
    "    later stub's module);\n"
    "  - each code line that begins with a tab in a module whose name says\n"
    "    that tabs matter (Makefile.am, Makefile.in, *.make, *.go, *.tsv): a\n"
    "    run writes the tab as blanks unless it keeps tabs (--keep-tabs).\n"
    "    Makefile, makefile, GNUmakefile, *.mk and *.mak modules always keep\n"
    "    them.\n"
    "\n"
    "  --settings FILE  read FILE instead of NORK.INI\n"
    "  --strict         end with status 1 when an error or warning was found\n"
    "  --keep-tabs      check for a run with --keep-tabs: no tab warnings\n"
    "\n"
    "Exit status: 0 (1 with --strict after an error or warning), 2 when the\n"
    "settings file or a document cannot be read or the output cannot be written.\n",
    RunCheck,
};

}  // namespace nork
