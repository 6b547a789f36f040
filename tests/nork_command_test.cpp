// The nork command: its usage, help, version and errors, nork init, the bash
// completion, runs of the engine from the build tree and from an installed
// tree, and the menu followed by the engine in a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace nork::testing {
namespace {

namespace fs = std::filesystem;

// These constants are built in this order while the program loads, so kNork must stay below
// kBuild, whose value it uses. They name the build tree's command; tests that need other
// neighbours beside nork copy that binary into a temporary directory or install the tree first.
const std::string kBuild = NORK_BUILD_PATH;
const std::string kSource = NORK_SOURCE_PATH;
const std::string kNork = kBuild + "/nork";

// A faulty command line: the option marker is followed by an unknown word.
constexpr const char* kFaultyLine = "/*** Unused # BOLD ***/\n";

// Runs the given nork binary in the given directory and returns its status and both outputs. The
// options are taken by value, so the changes made here stay out of the caller's copy; whatever the
// caller put in options.args is replaced by args.
ProgramResult Nork(const std::string& nork, const std::string& directory,
                   std::vector<std::string> args, ProgramOptions options = {}) {
  options.args = std::move(args);
  // A NORK_DIR in the developer's own environment would change which message file the engine
  // reads, so it is removed. This happens only when the caller sets no variables: a caller that
  // fills env must either set NORK_DIR in it or add it to unset_env itself.
  if (options.env.empty()) options.unset_env.push_back("NORK_DIR");
  return RunProgram(nork, directory, options);
}

// The C example in dir, with one more stub whose command line is faulty.
// The C example's own files, without what an earlier run there may have left.
void CopyCExample(const TempDir& dir) {
  // Only the example's two input files are named here, so a fib.c or report lying in the source
  // tree cannot make a later check for output pass. fs::copy without options throws when the
  // target exists, so the directory must not hold these files yet.
  for (const char* name : {"NORK.INI", "fibonacci.txt"})
    fs::copy(fs::path(kSource) / "examples/c" / name, dir.path() / name);
}

void CopyCExampleWithAFault(const TempDir& dir) {
  CopyCExample(dir);
  dir.Write("fibonacci.txt", dir.Read("fibonacci.txt") + "\n" + kFaultyLine + "/*** ENDOF ***/\n");
}

// nork run is strict: the error diagnostic ends it with 1.
void ExpectRunWithDiagnostic(const ProgramResult& r, const TempDir& dir) {
  // The status is 1 although the module is written: under the strict run a diagnostic changes how
  // the run ends, not whether fib.c is produced. The checks below therefore look for both the
  // error and the output.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("Generating file:  fib.c\n"), std::string::npos) << r.out;
  // kFaultyLine ends with its own newline, so the one that follows it in the pattern stands for an
  // empty line. The report must show the heading, an empty line, the faulty line, another empty
  // line and then the message.
  EXPECT_NE(r.out.find(std::string("Source lines:\n\n") + kFaultyLine +
                       "\nUnknown option \"BOLD\" ignored;"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Diagnostics TOTAL of: 1 error or warning detected."), std::string::npos);
  // This proves something only if fib.c was absent before the run. A caller that runs twice in one
  // directory has to remove it in between, as the test of the installed tree does.
  EXPECT_TRUE(dir.Exists("fib.c"));
  // The temporary file must be gone even after a run that ends with an error.
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
  // Locations for editors and the source map are on in nork run.
  EXPECT_NE(r.err.find("fibonacci.txt:87: error: Unknown option \"BOLD\" ignored;"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(dir.Exists("NORK_MAP.JSON"));
}

TEST(NorkCommand, HelpVersionAndUsageErrors) {
  // One directory serves all calls of this test and nothing is ever put into it, so the check for
  // emptiness at the end covers every help text and every refused command line at once.
  TempDir dir;
  const ProgramResult help = Nork(kNork, dir.path().string(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: nork [COMMAND [ARGUMENT...]]\n")) << help.out;
  // Each pattern begins with a newline and two blanks, so it matches only at the start of a line
  // of the command list, not in running text. Those that also end with a newline pin the whole
  // synopsis; the one for run leaves the rest of its line open.
  for (const char* command :
       {"\n  nork menu [SETTINGS]\n", "\n  nork run [--lenient]", "\n  nork help [COMMAND]\n",
        "\n  nork init [OPTION...] [DOCUMENT...]\n",
        "\n  nork set [--settings FILE] KEY VALUE...\n",
        "\n  nork check [--settings FILE] [--strict] [--keep-tabs]\n",
        "\n  nork xref [--settings FILE] [--json]\n",
        "\n  nork graph [--settings FILE] [--svg FILE]\n",
        "\n  nork locate [--map FILE] MODULE:LINE\n", "\n  nork filter [--map FILE]\n",
        "\n  nork stitch [--dry-run] [--settings FILE] [--map FILE] [MODULE...]\n",
        "\n  nork clean\n",
        "\n  nork watch [--lenient] [--no-locations] [--no-map] [ENGINE OPTION...]\n"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  EXPECT_EQ(Nork(kNork, dir.path().string(), {"-h"}).out, help.out);
  EXPECT_EQ(Nork(kNork, dir.path().string(), {"help"}).out, help.out);

  // The help of one command.
  for (const char* command : {"menu", "run", "help", "init", "check", "xref", "graph", "locate",
                              "filter", "stitch", "clean", "watch", "lsp"}) {
    const ProgramResult r = Nork(kNork, dir.path().string(), {"help", command});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_TRUE(r.out.starts_with(std::string("Usage: nork ") + command)) << r.out;
    // The general help is joined to the help of the command so that one loop measures both.
    // getline drops the newline, so a line of exactly 80 bytes still passes.
    std::istringstream lines(r.out + help.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << "help wider than a terminal: " << line;
    }
  }
  for (const char* command : {"init", "menu", "run", "check", "xref", "graph", "locate", "filter",
                              "stitch", "clean", "set", "watch"}) {
    for (const char* option : {"--help", "-h"}) {
      const ProgramResult r = Nork(kNork, dir.path().string(), {command, option});
      EXPECT_EQ(r.status, 0) << command << " " << option;
      // The expected text comes from nork help itself, so rewording a help page needs no change
      // here; what is tested is that both ways of asking give the same text.
      EXPECT_EQ(r.out, Nork(kNork, dir.path().string(), {"help", command}).out);
    }
  }

  const ProgramResult version = Nork(kNork, dir.path().string(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "nork 2.1\n");

  // The same mistake gets the same words from every program, then the
  // usage; a command nork does not know gets one line.
  struct Case {
    std::vector<std::string> args;
    std::string error;
    // The cases that leave this out expect the usage after the error. The unknown commands and
    // options of nork itself set it to false.
    bool usage = true;
  };
  // The prefix tells which program words the error: for run it is NORK_2, for the other commands
  // nork or nork with the command's name. An option counts as lacking its value both when it comes
  // last and when it ends in a bare equals sign, as in --settings=. The name of 133 letters is one
  // more than the 132 allowed.
  for (const Case& c :
       {Case{{"extract"}, "nork: unknown command 'extract'; see nork --help\n", false},
        Case{{"--foo"}, "nork: unknown option '--foo'; see nork --help\n", false},
        Case{{"help", "extract"}, "nork: unknown command 'extract'; see nork --help\n", false},
        Case{{"run", "--settings"}, "NORK_2: option --settings needs a file name\n"},
        Case{{"check", "--settings"}, "nork check: option --settings needs a file name\n"},
        Case{{"stitch", "--settings="}, "nork stitch: option --settings needs a file name\n"},
        Case{{"set", "--settings"}, "nork set: option --settings needs a file name\n"},
        Case{{"locate", "--map=", "x.c:1"}, "nork locate: option --map needs a file name\n"},
        Case{{"graph", "--svg"}, "nork graph: option --svg needs a file name\n"},
        Case{{"xref", "--bold"}, "nork xref: unknown option '--bold'\n"},
        Case{{"filter", "extra"}, "nork filter: unexpected argument 'extra'\n"},
        Case{{"clean", "extra"}, "nork clean: unexpected argument 'extra'\n"},
        Case{{"help", "run", "menu"}, "nork: too many arguments\n"},
        Case{{"run", "NORK.INI"}, "NORK_2: unexpected argument 'NORK.INI'\n"},
        Case{{"menu", "A.INI", "B.INI"}, "nork: too many arguments\n"},
        Case{{"init", "--bold"}, "nork init: unknown option '--bold'\n"},
        Case{{"stitch", "--bold"}, "nork stitch: unknown option '--bold'\n"},
        Case{{"init", "--syntax"}, "nork init: option --syntax needs a name\n"},
        Case{{"init", "--syntax=cobol"},
             "nork init: unknown syntax 'cobol'; choose one of pascal, c, shell, html, sql, "
             "lisp, tex, fortran\n"},
        Case{{"init", "--", "-notes.txt"},
             "nork init: '-notes.txt': a name that starts with '-' ends the list; write "
             "./-notes.txt\n"},
        Case{{"init", "notes.txt "},
             "nork init: 'notes.txt ': a document name cannot end with a "
             "blank\n"},
        Case{{"init", std::string(133, 'a')},
             "nork init: '" + std::string(133, 'a') +
                 "': a document name has at most 132 characters\n"}}) {
    const ProgramResult r = Nork(kNork, dir.path().string(), c.args);
    // A wrong command line gives 2. Status 1 is kept for other outcomes, such as a strict run with
    // a diagnostic or an init that finds a file already there.
    EXPECT_EQ(r.status, 2) << c.error;
    if (c.usage) {
      // With the word Usage joined directly to the error, nothing may stand between the two. In
      // the other branch the whole of standard error is compared, so a usage printed after the one
      // line would fail.
      EXPECT_TRUE(r.err.starts_with(c.error + "Usage: ")) << r.err;
    } else {
      EXPECT_EQ(r.err, c.error);
    }
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Reads a settings file with the program's own reader, so the tests compare settings and not text.
// A failed read is recorded as a test failure with the reader's message, but the function still
// returns whatever s holds by then; checks in the caller may then fail as a consequence.
SETTINGS ReadSettingsFile(const std::string& name) {
  TextReader f;
  SETTINGS s = DefaultSettings();
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = 0;
  READ_SETTINGS(f, s, MakeFileSpec(name), ok, message, code);
  EXPECT_TRUE(ok && code == 0) << name << ": " << TrimmedText(message);
  return s;
}

// Each syntax of nork init, by its name or another name: the settings reader
// accepts the file with the brackets and documents, and the engine extracts a
// module from a document written in that syntax.
TEST(NorkInit, EachSyntaxWritesSettingsThatTheEngineRuns) {
  struct Case {
    const char* syntax;
    std::string left, right;  // without the command character *
    char marker;
  };
  // An empty name means that --syntax is not given and nork init has to find the syntax itself.
  // Java and python are other names, expected to give the same settings as c and shell; Java also
  // shows that a capital letter is accepted.
  for (const Case& c :
       {Case{"", "(*", "*)", '#'}, Case{"pascal", "(*", "*)", '#'}, Case{"c", "/*", "*/", '#'},
        Case{"Java", "/*", "*/", '#'}, Case{"shell", "#", "#", '@'}, Case{"python", "#", "#", '@'},
        Case{"html", "<!--", "-->", '#'}, Case{"sql", "--", "--", '#'}, Case{"lisp", ";", ";", '#'},
        Case{"tex", "%", "%", '#'}, Case{"fortran", "!", "!", '#'}}) {
    SCOPED_TRACE(c.syntax);
    TempDir dir;
    const std::string open = c.left + "**", close = "**" + c.right;
    // For c this gives a Main module with the options FILE "out.txt" and COMMENT OFF that refers
    // to Body, the ENDOF line, and then Body with the option QUICK and one line of text. The run
    // must turn that into an out.txt with the single line body.
    dir.Write("doc one.txt", open + " Main " + c.marker + " FILE \"out.txt\" " + c.marker +
                                 " COMMENT OFF " + close + "\n" + open + " Body " + close + "\n" +
                                 open + " ENDOF " + close + "\n\n" + open + " Body " + c.marker +
                                 " QUICK " + close + "\nbody\n");
    // The second document is empty but must exist, since nork init warns about a missing one and
    // the check of standard error below allows no extra line.
    dir.Write("two.txt", "");
    std::vector<std::string> args = {"init", "doc one.txt", "two.txt"};
    // The option goes right after init, before the documents: init, --syntax, c, doc one.txt,
    // two.txt. The condition looks at the first character, which is the terminating zero for the
    // empty name.
    if (*c.syntax) args.insert(args.begin() + 1, {"--syntax", c.syntax});
    const ProgramResult init = Nork(kNork, dir.path().string(), args);
    ASSERT_EQ(init.status, 0) << init.err;
    // Without --syntax the document's command lines choose it, and it is said.
    EXPECT_EQ(init.err, *c.syntax ? ""
                                  : "nork init: the documents' command lines are in the "
                                    "pascal syntax: (*** NAME # OPTION ***)\n");

    const SETTINGS s = ReadSettingsFile(dir / "NORK.INI");
    EXPECT_EQ(TextOf(s.LEFT_COMMENT), c.left + "*");
    EXPECT_EQ(TextOf(s.RIGHT_COMMENT), "*" + c.right);
    EXPECT_EQ(s.OPTION_MARKER, c.marker);
    // This stops the test on a wrong count, because the next lines look at both entries. The first
    // name holds a blank and must come back as one document, not two.
    ASSERT_EQ(s.INPUT_COUNT, 2);
    EXPECT_EQ(TextOf(s.INPUT_FILES[0]), "doc one.txt");
    EXPECT_EQ(TextOf(s.INPUT_FILES[1]), "two.txt");

    // The run uses the NORK.INI just written, so brackets or a marker that differ from those in
    // the document would show up here, as a diagnostic or a wrong out.txt.
    const ProgramResult run = Nork(kNork, dir.path().string(), {"run"});
    EXPECT_EQ(run.out.find("Diagnostics"), std::string::npos) << run.out;
    EXPECT_EQ(dir.Read("out.txt"), "body\n") << run.out;
  }
}

// The file, byte for byte, in the fixed-column format with CR LF; a document
// that is not there yet is written all the same, with a warning.
TEST(NorkInit, WritesTheWholeSettingsFile) {
  TempDir dir;
  dir.Write("build.txt", "");
  // A bare -later.txt would be refused as a name that starts with a dash; the leading ./ makes it
  // acceptable and is kept in both the warning and the file. The warning leaves the status at 0.
  const ProgramResult r =
      Nork(kNork, dir.path().string(), {"init", "--syntax=shell", "build.txt", "./-later.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "nork init: warning: ./-later.txt does not exist yet\n");
  // The comment strings are stored without the command character, which has a line of its own: the
  // file says # and *, and the settings reader joins them to #* for LEFT_COMMENT and *# for
  // RIGHT_COMMENT. The documents appear in the order of the command line.
  EXPECT_EQ(dir.Read("NORK.INI"),
            "This file contains data that is needed to run NORK_2.\r\n"
            "It is generated by NORK_1.\r\n"
            "Modifying at your own risk.\r\n"
            "Using NORK_1 is definitely recommended.\r\n"
            "\r\n"
            "INTERACTIVE_MODE        Mode (INTERACTIVE/DEBUG/HELPFUL/AUTO)\r\n"
            "YES                     Interactive fault correction (YES/NO)\r\n"
            "TERMINAL                Error message destination (TERMINAL/FILE/BOTH/NONE)\r\n"
            "#                       Left comment string\r\n"
            "#                       Right comment string\r\n"
            "*                       Command character\r\n"
            "ENDOF                   END string\r\n"
            "@                       Option marker\r\n"
            "OMITTED                 The specified modules are (OMITTED/EXTRACTED)\r\n"
            "------------ REPORT FILE -----------\r\n"
            "NORK.RPT\r\n"
            "------------ INPUT FILES -----------\r\n"
            "build.txt\r\n"
            "./-later.txt\r\n"
            "------------ MODULES ---------------\r\n"
            "------------ MODULE DIRECTORY ------\r\n"
            "\r\n"
            "------------ END OF INI FILE -------\r\n");
}

TEST(NorkInit, KeepsAnExistingFileUnlessForced) {
  TempDir dir;
  dir.Write("NORK.INI", "mine\n");
  // The refusal ends with 1, not with the 2 of a faulty command line, and the old bytes must still
  // be there afterwards.
  const ProgramResult refused = Nork(kNork, dir.path().string(), {"init", "doc.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "nork init: NORK.INI exists already; nothing written (--force overwrites it)\n");
  EXPECT_EQ(dir.Read("NORK.INI"), "mine\n");

  // No document is named this time, so the forced file must read back as exactly the default
  // settings, with nothing left of the old content.
  const ProgramResult forced = Nork(kNork, dir.path().string(), {"init", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadSettingsFile(dir / "NORK.INI"), DefaultSettings());

  // A full disk shows when the file is closed.
  fs::remove(dir / "NORK.INI");
  // The device /dev/full can be opened, but writing to it fails for lack of space. With buffered
  // output that can surface as late as the close, so success must not be reported before then. The
  // old file is removed first because a link cannot be created over an existing name, and --force
  // is needed because the name exists again.
  fs::create_symlink("/dev/full", dir / "NORK.INI");
  const ProgramResult full = Nork(kNork, dir.path().string(), {"init", "--force"});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "nork init: CANNOT WRITE FILE NORK.INI (No space left on device)\n");
}

// Without --syntax, the documents' command lines choose the syntax, and the
// choice is said; documents without command lines, or --syntax, keep the
// default or the named one without a word.
TEST(NorkInit, GuessesTheSyntaxFromTheDocuments) {
  struct Case {
    std::vector<std::string> args;  // after init
    // This is written to doc.txt in every case, including the one whose arguments name only
    // missing.txt.
    std::string document;
    std::string said;  // on standard error
    std::string left;  // LEFT_COMMENT written
  };
  // Builds the one line that nork init prints when it has chosen a syntax itself; sample is the
  // model command line shown to the user.
  const auto said = [](const std::string& name, const std::string& sample) {
    return "nork init: the documents' command lines are in the " + name + " syntax: " + sample +
           "\n";
  };
  // The first document has blanks around its command line and a CR at its end, and neither may
  // hide it. In the case with two documents, doc.txt has three lines in c brackets and one in
  // pascal brackets, and other.txt adds a second pascal line, so c wins by three to two. A plain
  // comment with a single star is no command line, so that document keeps the default brackets
  // (**.
  const Case cases[] = {
      {{"doc.txt"},
       "  /*** Main # FILE \"x.c\" ***/  \r\nx\n/*** ENDOF ***/\n",
       said("c", "/*** NAME # OPTION ***/"),
       "/**"},
      {{"doc.txt"}, "#** Main @ FILE \"x.sh\" **#\n", said("shell", "#** NAME @ OPTION **#"), "#*"},
      {{"doc.txt"}, "<!--*** Main ***-->\n", said("html", "<!--** NAME # OPTION **-->"), "<!--*"},
      {{"doc.txt"}, "--*** Main ***--\n", said("sql", "--** NAME # OPTION **--"), "--*"},
      {{"doc.txt"}, ";*** Main ***;\n", said("lisp", ";** NAME # OPTION **;"), ";*"},
      {{"doc.txt"}, "%*** Main ***%\n", said("tex", "%** NAME # OPTION **%"), "%*"},
      {{"doc.txt"}, "!*** Main ***!\n", said("fortran", "!** NAME # OPTION **!"), "!*"},
      {{"doc.txt"}, "(*** Main ***)\n", said("pascal", "(*** NAME # OPTION ***)"), "(**"},
      // The syntax with the most command lines wins.
      {{"doc.txt", "other.txt"},
       "/*** A ***/\n/*** B ***/\n/*** ENDOF ***/\n(*** C ***)\n",
       said("c", "/*** NAME # OPTION ***/"),
       "/**"},
      {{"doc.txt"}, "no command line here\n/* a comment */\n", "", "(**"},
      {{"missing.txt"}, "", "nork init: warning: missing.txt does not exist yet\n", "(**"},
      {{"--syntax", "sql", "doc.txt"}, "/*** Main ***/\n", "", "--*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    TempDir dir;
    dir.Write("doc.txt", c.document);
    // This file exists in every case but counts only where the arguments name it. missing.txt is
    // never written, which is what brings out its warning.
    dir.Write("other.txt", "(*** C ***)\n");
    std::vector<std::string> args = {"init"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = Nork(kNork, dir.path().string(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The c syntax, chosen or guessed, comes with the note on line directives.
    EXPECT_EQ(r.out.starts_with("nork init: C and C++ modules get #line directives"),
              c.left == "/**")
        << r.out;
    // The whole of standard error is compared, so an empty text in the table demands silence. The
    // note on line directives does not interfere, as it goes to standard output.
    EXPECT_EQ(r.err, c.said);
    EXPECT_EQ(TextOf(ReadSettingsFile(dir / "NORK.INI").LEFT_COMMENT), c.left);
  }
}

// The module directory, the module list and the report file.
TEST(NorkInit, ModuleAndReportOptions) {
  TempDir dir;
  // Both ways of giving a value are mixed, with a blank and with an equals sign, and --extract is
  // repeated to build a list. The directory stands between the two modules on purpose.
  const ProgramResult r = Nork(
      kNork, dir.path().string(),
      {"init", "--extract", "a.c", "--modules-dir=gen/", "--extract=b.c", "--report", "r.rpt"});
  ASSERT_EQ(r.status, 0) << r.err;
  SETTINGS expected = DefaultSettings();
  expected.MODULES_MODE = MakeText("EXTRACTED");
  expected.MODULE_DIRECTORY = MakeFileSpec("gen/");
  expected.MODULE_COUNT = 2;
  // a.c gets gen/ although it was named before --modules-dir, so the directory has to be applied
  // after all options are read and not while each one is met.
  expected.MODULES[0] = {MakeFileSpec("a.c"), MakeFileSpec("gen/")};
  expected.MODULES[1] = {MakeFileSpec("b.c"), MakeFileSpec("gen/")};
  expected.REPORT_FILE = MakeFileSpec("r.rpt");
  // Naming a report file also changes where messages go: the destination becomes BOTH, as a report
  // would otherwise stay unused with the default TERMINAL.
  expected.DESTINATION = MakeText("BOTH");
  EXPECT_EQ(ReadSettingsFile(dir / "NORK.INI"), expected);

  // nork init refuses to write over an existing file, so the result of the first call has to go
  // before the second.
  fs::remove(dir / "NORK.INI");
  const ProgramResult omit = Nork(kNork, dir.path().string(), {"init", "--omit", "t.c"});
  ASSERT_EQ(omit.status, 0) << omit.err;
  const SETTINGS s = ReadSettingsFile(dir / "NORK.INI");
  EXPECT_EQ(TrimmedText(s.MODULES_MODE), "OMITTED");
  ASSERT_EQ(s.MODULE_COUNT, 1);
  EXPECT_EQ(TextOf(s.MODULES[0].NAME), "t.c");
  // Without this the checks below that no NORK.INI exists would fail on the file from the call
  // before.
  fs::remove(dir / "NORK.INI");

  // Each refusal must come before anything is written. An empty report name counts as no name at
  // all, and the rule against a leading dash holds for the module directory as it does for
  // documents.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"--extract", "a.c", "--omit", "b.c"}, "--extract and --omit do not go together"},
      {{"--modules-dir"}, "option --modules-dir needs a directory name"},
      {{"--report", ""}, "option --report needs a file name"},
      {{"--modules-dir", "-out/"}, "modules-dir: '-out/': a name that starts with '-' ends"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"init"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult bad = Nork(kNork, dir.path().string(), args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.starts_with("nork init: " + c.error)) << bad.err;
    EXPECT_FALSE(dir.Exists("NORK.INI"));
  }
}

// nork set changes the one setting and keeps every other: the file reads
// back as the first one with that change.
TEST(NorkSet, ChangesOneSettingAndKeepsTheRest) {
  // Several settings start with values other than the defaults. If nork set rebuilt the file from
  // the defaults instead of from what it had read, these would be lost and the comparison would
  // show it.
  SETTINGS start = DefaultSettings();
  start.INPUT_COUNT = 2;
  start.INPUT_FILES[0] = MakeFileSpec("one.txt");
  start.INPUT_FILES[1] = MakeFileSpec("two.txt");
  start.MODULE_DIRECTORY = MakeFileSpec("gen/");
  start.REPORT_FILE = MakeFileSpec("run.rpt");
  const struct {
    std::vector<std::string> args;  // after set
    // Applied to a copy of start, this gives the settings expected after the command. Everything
    // it leaves alone is expected to stay as it was.
    std::function<void(SETTINGS&)> change;
  } cases[] = {
      {{"mode", "auto"}, [](SETTINGS& s) { s.MODE = MakeText("AUTO_MODE"); }},
      {{"mode", "DEBUG_MODE"}, [](SETTINGS& s) { s.MODE = MakeText("DEBUG_MODE"); }},
      {{"fault-correction", "no"}, [](SETTINGS& s) { s.FAULT_CORRECTION = false; }},
      {{"destination", "both"}, [](SETTINGS& s) { s.DESTINATION = MakeText("BOTH"); }},
      {{"report", "other.rpt"}, [](SETTINGS& s) { s.REPORT_FILE = MakeFileSpec("other.rpt"); }},
      {{"modules-dir", "out/"}, [](SETTINGS& s) { s.MODULE_DIRECTORY = MakeFileSpec("out/"); }},
      {{"modules-dir", ""}, [](SETTINGS& s) { s.MODULE_DIRECTORY = MakeFileSpec(""); }},
      {{"documents", "three.txt"},
       [](SETTINGS& s) {
         // The list is replaced, not extended: two documents become one. The second entry of the
         // array still holds two.txt here, and the count of 1 is what takes it off the list.
         s.INPUT_COUNT = 1;
         s.INPUT_FILES[0] = MakeFileSpec("three.txt");
       }},
      {{"documents"}, [](SETTINGS& s) { s.INPUT_COUNT = 0; }},
      {{"module-mode", "extracted"}, [](SETTINGS& s) { s.MODULES_MODE = MakeText("EXTRACTED"); }},
      {{"modules", "a.c", "b.c"},
       [](SETTINGS& s) {
         // The modules take their directory from the setting already in the file, gen/, since the
         // command line gives only their names.
         s.MODULE_COUNT = 2;
         s.MODULES[0] = {MakeFileSpec("a.c"), MakeFileSpec("gen/")};
         s.MODULES[1] = {MakeFileSpec("b.c"), MakeFileSpec("gen/")};
       }},
      {{"syntax", "c"},
       [](SETTINGS& s) {
         s.LEFT_COMMENT = MakeTextLine("/**");
         s.RIGHT_COMMENT = MakeTextLine("**/");
       }},
      {{"left-comment", "{"}, [](SETTINGS& s) { s.LEFT_COMMENT = MakeTextLine("{*"); }},
      {{"command-char", "$"},
       [](SETTINGS& s) {
         // One change touches three fields, because both brackets contain the command character:
         // (** becomes (*$ and **) becomes $*). Changing the character alone would leave brackets
         // that no longer agree with it.
         s.COMMAND_CHAR = '$';
         s.LEFT_COMMENT = MakeTextLine("(*$");
         s.RIGHT_COMMENT = MakeTextLine("$*)");
       }},
      {{"end-string", "END"}, [](SETTINGS& s) { s.END_STRING = MakeTextLine("END"); }},
      {{"option-marker", "@"}, [](SETTINGS& s) { s.OPTION_MARKER = '@'; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    TempDir dir;
    dir.Write("NORK.INI", SettingsFileText(start));
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = Nork(kNork, dir.path().string(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    SETTINGS expected = start;
    c.change(expected);
    // All settings are compared, not just the changed one, so a side effect on another setting
    // fails the case.
    EXPECT_EQ(ReadSettingsFile(dir / "NORK.INI"), expected);
  }
}

// A refused change writes nothing: the file stays byte for byte.
TEST(NorkSet, RefusesAndLeavesTheFileAlone) {
  const std::string good = SettingsFileText(DefaultSettings());
  SETTINGS many = DefaultSettings();
  // Makes a file with too many documents by inserting 65 names, d0.txt to d64.txt, into a good
  // one. They go right before the MODULES heading, where the list of input files ends. The lambda
  // is called on the spot so that the result can be const.
  const std::string too_many = [&] {
    std::string text = SettingsFileText(many);
    std::string names;
    for (int i = 0; i < 65; ++i) names += "d" + std::to_string(i) + ".txt\r\n";
    const std::string mark = "------------ MODULES";
    return text.insert(text.find(mark), names);
  }();
  // The marker * is refused because it is already the command character, and the bracket of ten
  // digits because it is one longer than the limit of 9. The last three cases fail on the file and
  // not on the arguments: it is absent, it is not a settings file, or its list is too long.
  const struct {
    std::string file;  // NORK.INI's bytes; empty: no file
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {good, {"colour", "red"}, "nork set: unknown setting 'colour'\nUsage: "},
      {good, {"mode", "fast"}, "nork set: mode: 'fast' is not one of interactive, auto, debug"},
      {good, {"mode", "auto", "debug"}, "nork set: mode takes one value"},
      {good, {"mode"}, "nork set: mode takes one value"},
      {good, {}, "nork set: which setting?"},
      {good,
       {"option-marker", "*"},
       "nork set: option-marker: the settings would fail their checks"},
      {good, {"left-comment", "0123456789"}, "nork set: left-comment: '0123456789' is not 1 to 9"},
      {good, {"syntax", "cobol"}, "nork set: syntax: unknown syntax 'cobol'"},
      {good, {"documents", "-x.txt"}, "nork set: documents: '-x.txt': a name that starts with"},
      {"",
       {"mode", "auto"},
       "nork set: cannot read the settings file NORK.INI: No such file or directory; run nork "
       "init to write one\n"},
      {"not a settings file\r\n", {"mode", "auto"}, "nork set: NORK.INI fails the settings checks"},
      {too_many, {"mode", "auto"}, "nork set: NORK.INI lists more documents or modules"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    if (!c.file.empty()) dir.Write("NORK.INI", c.file);
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = Nork(kNork, dir.path().string(), args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with(c.error)) << r.err;
    // Where there was no file, a refused change must not create one; otherwise the bytes are
    // compared, so even rewriting the same settings in another layout would fail.
    if (c.file.empty())
      EXPECT_FALSE(dir.Exists("NORK.INI"));
    else
      EXPECT_EQ(dir.Read("NORK.INI"), c.file);
  }
}

// The completion function in bash: COMP_WORDS and COMP_CWORD as bash sets
// them, COMPREPLY one entry a line, sorted.
TEST(NorkCompletion, CompletesCommandsOptionsFilesAndModules) {
  TempDir dir;
  // The names cover what the completion has to tell apart: settings files in either case, a
  // document, and a directory, which exists only because a file is written below it.
  for (const char* file : {"A.INI", "b.ini", "doc.txt", "sub/x.txt"}) dir.Write(file, "");
  // The layout varies on purpose: blanks before a colon, none after another, two modules on one
  // line and a name with a blank in it. The module under no_longer_produced must not be offered,
  // so completing locate with an empty word gives three names and not old.c.
  dir.Write("NORK_MAP.JSON",
            "{\"version\": 1,\n \"modules\": [\n  {\"module\": \"fib.c\", \"documents\": []},\n"
            "  {\"module\" : \"src/main file.c\"}, {\"module\":\"src/util.c\"}\n ],\n"
            " \"no_longer_produced\": [\n  {\"module\": \"old.c\", \"lines\": 3}\n ]\n}\n");
  struct Case {
    std::vector<std::string> words;  // after nork; the last one is completed
    // With sub as the directory, the map is not in the current directory but one level up, and the
    // modules must still be found.
    std::string in;                  // the directory, below dir
    std::string reply;
  };
  // Bash normally splits a word at an equals sign, so the watch case passes the option, the sign
  // and the value as separate words and expects the bare value absolute. The run case with the
  // sign inside the word expects the whole word back. The case of set with --settings shows that
  // an option and its file are skipped before the setting is looked up.
  for (const Case& c : {
           Case{{""},
                "",
                "--help\n--version\ncheck\nclean\nfilter\ngraph\nhelp\ninit\nlocate\nlsp\n"
                "menu\nrun\nset\nstitch\nwatch\nxref\n"},
           Case{{"i"}, "", "init\n"},
           Case{{"help", "r"}, "", "run\n"},
           Case{{"menu", ""}, "", "A.INI\nb.ini\nsub\n"},
           Case{{"menu", "b"}, "", "b.ini\n"},
           Case{{"init", "--f"}, "", "--force\n"},
           Case{{"init", "--syntax", "s"}, "", "shell\nsql\n"},
           Case{{"init", "--syntax", "c", "d"}, "", "doc.txt\n"},
           Case{{"init", "--modules-dir", ""}, "", "sub\n"},
           Case{{"set", "mo"}, "", "mode\nmodule-mode\nmodules\nmodules-dir\n"},
           Case{{"set", "mode", "d"}, "", "debug\n"},
           Case{{"set", "--settings", "A.INI", "syntax", "s"}, "", "shell\nsql\n"},
           Case{{"set", "documents", "a", "d"}, "", "doc.txt\n"},
           Case{{"locate", ""}, "", "fib.c\nsrc/main file.c\nsrc/util.c\n"},
           Case{{"locate", "src/m"}, "", "src/main file.c\n"},
           Case{{"locate", "src/u"}, "sub", "src/util.c\n"},
           Case{{"run", ""}, "", ""},
           Case{{"run", "--no"}, "", "--no-locations\n--no-map\n"},
           Case{{"run", "--li"},
                "",
                "--line-directives\n--line-directives=absolute\n--line-directives=named\n"},
           Case{{"run", "--line-directives=n"}, "", "--line-directives=named\n"},
           Case{{"watch", "--line-directives", "=", "a"}, "", "absolute\n"},
           Case{{"set", "destination", ""}, "", "both\nfile\nnone\nterminal\n"},
           Case{{"run", "--k"}, "", "--keep-tabs\n"},
           Case{{"check", "--k"}, "", "--keep-tabs\n"},
           Case{{"lsp", "--"}, "", "--help\n--settings\n"},
           Case{{"run", "--f"}, "", "--force\n"},
           Case{{"check", "--s"}, "", "--settings\n--strict\n"},
           Case{{"xref", "--"}, "", "--help\n--json\n--settings\n"},
           Case{{"graph", "--s"}, "", "--settings\n--svg\n"},
           Case{{"filter", "-"}, "", "--help\n--map\n"},
           Case{{"locate", "--"}, "", "--help\n--map\n"},
           Case{{"stitch", "--"}, "", "--dry-run\n--help\n--map\n--settings\n"},
           Case{{"stitch", "src/"}, "", "src/main file.c\nsrc/util.c\n"},
           Case{{"run", "--st"}, "", "--stamp\n--strict\n"},
           Case{{"clean", "-"}, "", "--help\n"},
           Case{{"w"}, "", "watch\n"},
           Case{{"watch", "--no"}, "", "--no-locations\n--no-map\n"},
       }) {
    std::string words = "'" + kNork + "'";
    // Every word is put in single quotes, so that an empty one still counts as a word. A word in
    // the table must therefore contain no single quote.
    for (const std::string& w : c.words) words += " '" + w + "'";
    SCOPED_TRACE(words);
    ProgramOptions options;
    // Word 0 is nork itself, so the number of words after it is also the index of the last one:
    // for help and r it is 2. The reply is printed only if it has entries, since printf with none
    // would still print an empty line. Sorting in the C locale gives the same order on every
    // machine, capitals first.
    options.args = {"-c", "source '" + kSource + "/scripts/nork.bash' && COMP_WORDS=(" + words +
                              ") && COMP_CWORD=" + std::to_string(c.words.size()) +
                              " && _nork && { [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' "
                              "\"${COMPREPLY[@]}\" | LC_ALL=C sort; }"};
    // An empty c.in leaves the path at the temporary directory itself.
    const ProgramResult r = RunProgram("/bin/bash", (dir.path() / c.in).string(), options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.reply);
  }
}

TEST(NorkCommand, RunFindsTheMessageFileAndKeepsTheUsersNorkDir) {
  TempDir dir;
  CopyCExampleWithAFault(dir);
  // No NORK_DIR is set for this call, so the wording checked here shows that nork found the
  // build's message file by itself.
  ExpectRunWithDiagnostic(Nork(kNork, dir.path().string(), {"run"}), dir);

  // A NORK_DIR of the user's own wins over the message file of the build.
  TempDir messages;
  // The @ in a message stands for the word at fault, so the text is expected to come out as my own
  // text for BOLD.
  messages.Write("NORK_MSG.DAT", "07SCAN_OPTIONS (3.1.2)b: my own text for @.%\n");
  ProgramOptions options;
  // As env is not empty, Nork leaves NORK_DIR in place, which is what this part depends on.
  options.env = {{"NORK_DIR", messages.path().string()}};
  const ProgramResult r = Nork(kNork, dir.path().string(), {"run"}, options);
  EXPECT_NE(r.out.find("my own text for BOLD."), std::string::npos) << r.out;
}

TEST(NorkCommand, RunWithoutSettingsFileShowsTheEnginesLine) {
  TempDir dir;
  const ProgramResult r = Nork(kNork, dir.path().string(), {"run"});
  EXPECT_EQ(r.status, 2);
  // This is the engine's own output, and it comes on standard output, not standard error. It is
  // compared character by character, so the wording has to match as the engine prints it,
  // including the hint at nork init.
  EXPECT_EQ(r.out,
            "The initializationfile could not be read succesfully.\n"
            "  NORK.INI: No such file or directory\n"
            "  run nork init to write one\n");
}

// nork names its directory as an absolute path however it was called.
TEST(NorkCommand, MissingProgramIsAUsageError) {
  TempDir top;
  fs::create_directories(top / "bin");
  fs::create_directories(top / "work");
  // Only nork is copied, so the programs it starts are absent from the directory it looks in.
  fs::copy(kNork, top / "bin/nork");
  fs::create_directory_symlink("bin", top / "linked");
  // The temporary directory may itself be reached through a link, and nork reports the resolved
  // path, so the expected one is resolved as well.
  const std::string bin = fs::canonical(top / "bin").string();
  const ProgramResult r = Nork(bin + "/nork", top.path().string(), {"run"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "nork: " + bin + "/NORK_2 not found\n");

  struct Case {
    const char* directory;  // under top
    const char* call;
  };
  // The calls cover a path from the directory itself, a relative search path, a relative path from
  // elsewhere, one with a needless dot and one through a link to the directory. All of them must
  // name the same absolute path, with linked resolved to bin.
  for (const Case& c : {Case{"bin", "./nork run"}, Case{"work", "PATH=../bin nork run"},
                        Case{".", "bin/nork run"}, Case{"work", "../bin/nork run"},
                        Case{"work", "../bin/./nork run"}, Case{"work", "../linked/nork run"},
                        Case{"work", "../bin/nork menu"}, Case{"work", "../bin/nork watch"}}) {
    SCOPED_TRACE(c.call);
    const ProgramResult called = RunShell(top / c.directory, c.call);
    EXPECT_EQ(called.status, 2);
    // The menu is looked for under its own name; run and watch both need the engine.
    const char* program = std::string(c.call).ends_with("menu") ? "NORK_MNU" : "NORK_2";
    EXPECT_EQ(called.err, "nork: " + bin + "/" + program + " not found\n");
  }
}

// nork beside stand-ins for NORK_2 and NORK_MNU that say how they were
// started: nork run's options, the engine's status as nork's, the menu's
// status (a menu that F9 ends with 1 hands on to the engine, one that a
// signal ends gives 128 + the signal), and NORK_DIR pointed at nork's
// directory, which holds a message file.
TEST(NorkCommand, RunAndMenuStartTheProgramsBesideIt) {
  TempDir bin;
  fs::copy(kNork, bin / "nork");
  bin.Write("NORK_MSG.DAT", "");
  // Writes a shell script into the directory of the copied nork and makes it executable, without
  // which nork could not start it.
  const auto program = [&bin](const char* name, const std::string& body) {
    bin.Write(name, "#!/bin/sh\n" + body);
    fs::permissions(bin / name, fs::perms::owner_all);
  };
  program("NORK_2", "echo \"NORK_2 $*\"; exit \"${ENGINE_STATUS:-0}\"\n");
  // The menu's own SIGINT to nork, as a Ctrl-C to the terminal's process
  // group would send it, leaves nork waiting.
  program("NORK_MNU",
          "echo \"NORK_MNU $* in $NORK_DIR\"; kill -INT $PPID; " +
              std::string(
                  "[ -z \"$MENU_SIGNAL\" ] || kill -\"$MENU_SIGNAL\" $$; exit \"$MENU_STATUS\"\n"));
  const std::string here = fs::canonical(bin.path()).string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string out;
    int status;
  };
  // nork run puts --strict, --locations and --map before the user's options. --lenient removes
  // --strict and is not passed on, even when given twice. The settings file goes to the menu only,
  // not to the engine after it. Without arguments nork starts the menu, and the two blanks in its
  // line come from the empty argument list. SIGTERM is signal 15, which makes the last status 143.
  for (const Case& c : {
           Case{{"run"}, {}, "NORK_2 --strict --locations --map\n", 0},
           Case{{"run", "--lenient", "--quiet", "--no-map", "--lenient"},
                {{"ENGINE_STATUS", "1"}},
                "NORK_2 --locations --quiet\n",
                1},
           Case{{"run", "--no-locations", "--deps", "d.mk"},
                {},
                "NORK_2 --strict --map --deps d.mk\n",
                0},
           Case{{"menu", "A.INI"},
                {{"MENU_STATUS", "1"}, {"ENGINE_STATUS", "2"}},
                "NORK_MNU A.INI in " + here + "\nNORK_2 --strict --locations --map\n",
                2},
           Case{{}, {{"MENU_STATUS", "0"}}, "NORK_MNU  in " + here + "\n", 0},
           Case{{"menu"}, {{"MENU_STATUS", "5"}}, "NORK_MNU  in " + here + "\n", 5},
           Case{{"menu"}, {{"MENU_SIGNAL", "TERM"}}, "NORK_MNU  in " + here + "\n", 128 + 15},
       }) {
    std::string call;
    for (const std::string& arg : c.args) call += " " + arg;
    SCOPED_TRACE(call);
    ProgramOptions options;
    options.env = c.env;
    // Nork removes this variable only when env is empty, and most cases here fill it. A value from
    // outside would otherwise take the place of the directory that the menu's line has to show.
    options.unset_env.push_back("NORK_DIR");
    const ProgramResult r = Nork(bin / "nork", bin.path().string(), c.args, options);
    EXPECT_EQ(r.out, c.out) << r.err;
    EXPECT_EQ(r.status, c.status);
  }
}

// cmake --install into a temporary prefix; the installed nork then runs from
// another directory, also through a symbolic link, with the installed message file.
TEST(NorkInstall, InstalledTreeRunsAnExample) {
  TempDir prefix;
  ProgramOptions install;
  install.args = {"--install", kBuild, "--prefix", prefix.path().string()};
  const ProgramResult installed = RunProgram(CMAKE_COMMAND_PATH, kBuild, install);
  // Everything below needs the installed files, so a failed install ends the test here with its
  // output.
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  for (const char* file :
       {"bin/NORK_2", "bin/NORK_MNU", "bin/nork", "share/nork/NORK_MSG.DAT",
        "share/nork/NORKHELP.HLP", "share/man/man1/nork.1.gz", "share/man/man1/NORK_2.1.gz",
        "share/man/man1/NORK_MNU.1.gz", "share/bash-completion/completions/nork"}) {
    EXPECT_TRUE(prefix.Exists(file)) << file;
  }
  for (const char* program : {"bin/NORK_2", "bin/NORK_MNU", "bin/nork"}) {
    // The permission bits are masked down to the owner's execute bit, so the other bits may be set
    // in any way.
    EXPECT_NE(fs::status(prefix / program).permissions() & fs::perms::owner_exec, fs::perms::none)
        << program;
  }
  EXPECT_EQ(TempDir::ReadFile(prefix / "share/nork/NORK_MSG.DAT"),
            TempDir::ReadFile(kSource + "/data/NORK_MSG.DAT"));

  TempDir work;
  CopyCExampleWithAFault(work);
  // In the installed tree the message file is in share/nork and not beside the program. The
  // diagnostic's wording shows that it was found there without NORK_DIR.
  ExpectRunWithDiagnostic(Nork(prefix / "bin/nork", work.path().string(), {"run"}), work);

  // A link to nork, and a bin directory reached through a link (as /bin ->
  // usr/bin), still find the installed programs and message file.
  TempDir links;
  fs::create_symlink(prefix / "bin/nork", links / "nork");
  fs::create_directory_symlink(prefix / "bin", links / "bin");
  for (const char* nork : {"nork", "bin/nork"}) {
    SCOPED_TRACE(nork);
    // The run before left its fib.c here, and with it the check that the module was written would
    // pass even if this run produced nothing.
    fs::remove(work / "fib.c");
    ExpectRunWithDiagnostic(Nork(links / nork, work.path().string(), {"run"}), work);
  }
}

// The manual pages format without a warning, with man where it is installed
// (as Debian's checks run it), else with groff.
TEST(NorkInstall, ManualPagesFormatWithoutWarnings) {
  TempDir dir;
  for (const char* page : {"nork.1", "NORK_2.1", "NORK_MNU.1"}) {
    SCOPED_TRACE(page);
    const std::string file = "'" + kBuild + "/scripts/" + page + "'";
    ProgramOptions options;
    // With man, the order of the redirections matters: standard error goes to the captured output
    // first, and only then is the formatted page thrown away, so what remains are the warnings.
    // groff needs no such step because -z suppresses the page. Status 77 reports that neither tool
    // exists.
    options.args = {"-c",
                    "if command -v man >/dev/null; then LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 "
                    "man --warnings -E UTF-8 -l -Tutf8 " +
                        file +
                        " 2>&1 >/dev/null; "
                        "elif command -v groff >/dev/null; then groff -man -ww -z -Tutf8 " +
                        file + " 2>&1; else exit 77; fi"};
    const ProgramResult r = RunProgram("/bin/sh", dir.path().string(), options);
    // The skip leaves the whole test, not just this page, as the tools will be missing for the
    // other pages too.
    if (r.status == 77) GTEST_SKIP() << "neither man nor groff on this machine";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
}

// nork menu in a terminal: F9 ends the menu with 1, and nork runs the engine,
// ending with its status; Alt-X ends the menu with 0 and runs nothing.
TEST(NorkMenu, StartExtractionRunsTheEngineAndExitLeaves) {
  struct Case {
    const char* key;
    bool extracted;
  };
  for (const Case& c : {Case{"F9", true}, Case{"M-x", false}}) {
    SCOPED_TRACE(c.key);
    TempDir dir;
    TempDir status;
    // The example without the fault is used because nork runs the engine strictly: a diagnostic
    // would turn the expected status 0 into 1.
    CopyCExample(dir);
    // The terminal session does not go through Nork, so the shell command has to remove NORK_DIR
    // itself.
    TmuxSession tmux(dir.path().string(), "unset NORK_DIR; '" + kNork + "' menu",
                     status.path().string());
    // The key is sent only after the menu has drawn its line, so that it reaches the menu and not
    // a program still starting.
    ASSERT_TRUE(tmux.WaitFor("F9 Start Extraction")) << tmux.Screen();
    tmux.Keys({c.key});
    // Both keys end with 0, so the status does not tell them apart; the files do. Waiting for the
    // end first also makes sure that the engine has finished before they are looked for.
    EXPECT_EQ(tmux.WaitForExit(), 0);
    EXPECT_EQ(dir.Exists("fib.c"), c.extracted);
    EXPECT_EQ(dir.Exists("NORK.RPT"), c.extracted);
    if (c.extracted) {
      EXPECT_NE(dir.Read("NORK.RPT").find("Generating file:  fib.c"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace nork::testing
