// Modules that compilers, debuggers and make read as the documents wrote
// them: line directives in C-family modules lead every run of document lines
// back to its place, and make's modules keep their tabs. Checked on the
// modules' text and with the real tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "settings/file_access.h"
#include "settings/settings.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::HasCommand;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

using Documents = std::vector<std::pair<std::string, std::string>>;

// Command lines /*** NAME # OPTION ***/, as for C.
SETTINGS CSyntax(const Documents& documents) {
  SETTINGS s = DefaultSettings();
  s.COMMAND_CHAR = '*';
  s.LEFT_COMMENT = MakeTextLine("/*");
  s.RIGHT_COMMENT = MakeTextLine("*/");
  s.END_STRING = MakeTextLine("ENDOF");
  s.OPTION_MARKER = '#';
  // Only the names go into the settings here. Extract writes the texts to disk. The order of the
  // list becomes the input order, which the case with twins in a.txt and b.txt relies on.
  for (const auto& [name, text] : documents) {
    // The post-increment uses the old count as the index, so the first document lands at index 0
    // and INPUT_COUNT ends as the number of documents.
    s.INPUT_FILES[static_cast<size_t>(s.INPUT_COUNT++)] = MakeFileSpec(name);
  }
  return s;
}

// Writes the documents and their settings into `dir` and runs the engine there.
ProgramResult Extract(const TempDir& dir, const Documents& documents,
                      std::vector<std::string> args = {}) {
  // The documents are written under the same names that CSyntax puts in the settings. The program
  // runs inside `dir`, so these relative names resolve there.
  for (const auto& [name, text] : documents) dir.Write(name, text);
  TextWriter f;
  f.OpenWrite(dir / "NORK.INI");
  WRITE_SETTINGS(f, CSyntax(documents));
  // The file must be closed before RunProgram, because another process reads it.
  f.Close();
  ProgramOptions options;
  options.args = std::move(args);
  // NORK_DIR is set to the directory that holds the engine's own binary.
  options.env = {{"NORK_DIR", fs::path(NORK_2_PATH).parent_path().string()}};
  return RunProgram(NORK_2_PATH, dir.path().string(), options);
}

// Commands run in the directory where Extract left the documents and modules, so both can be named
// without a path.
ProgramResult Shell(const TempDir& dir, const std::string& command) {
  return testing::RunShell(dir.path().string(), command);
}

// A main stub (its command line is line 2) whose slot Part is filled by a
// stub further down, so that the module leaves the document and comes back.
std::string Program(const std::string& main_options) {
  // The expected numbers in the tests count these lines: 2 is Main's command line, 3 `int a;`, 4
  // the slot, 5 `int b;`, 6 Main's END line, 8 the stub Part, 9 `int p;` and 10 its END line.
  // `main_options` begins with the quoted module name and may go on with further options after a
  // `#`.
  return "Prose.\n"
         "/*** Main # FILE " +
         main_options +
         " ***/\n"
         "int a;\n"
         "/*** Part ***/\n"
         "int b;\n"
         "/*** ENDOF ***/\n"
         "\n"
         "/*** Part ***/\n"
         "int p;\n"
         "/*** ENDOF ***/\n";
}

// A make module: a slot at column 0 and one at column 2, both filled by a
// stub whose recipe lines begin with a tab, one of them after two blanks.
std::string MakeDocument(const std::string& module) {
  // The same stub fills both slots, so each of its lines appears twice in the module, the second
  // time with the slot's two blanks in front. Where tabs are kept, the blanks stand before the
  // tab. Where they are expanded, the line's own tab is expanded first: `\t@echo hello` gets 8
  // blanks, then 2 more from the slot, which makes 10. The tab after two blanks also ends at
  // column 8, so the mixed line comes out the same.
  return "/*** Main # FILE \"" + module +
         "\" # COMMENT OFF ***/\n"
         "all: hello\n"
         "\t@echo all\n"
         "/*** Rules ***/\n"
         "  /*** Rules ***/\n"
         "/*** ENDOF ***/\n"
         "\n"
         "/*** Rules ***/\n"
         "hello:\n"
         "\t@echo hello\n"
         "  \t@echo mixed\n"
         "/*** ENDOF ***/\n";
}

// One run of the engine: the documents and arguments it gets, and the full text of the module it
// must write.
struct Row {
  const char* what;
  Documents documents;
  std::vector<std::string> args;
  const char* module;
  std::string expected;  // "@DIR@" stands for the run's directory
};

// Each row runs in a directory of its own and compares the whole module, so a directive too many
// fails as surely as a missing one.
TEST(LineDirectivesTest, ModuleKindsAndDirectiveForms) {
  const std::string c_with_directives =
      "#line 2 \"doc.txt\"\n"
      "/*** Main # FILE \"m.c\" # LINENUMBER ***/\n"
      "int a;\n"
      "#line 8 \"doc.txt\"\n"
      "/*** Part ***/\n"
      "int p;\n"
      "/*** ENDOF ***/\n"
      "#line 5 \"doc.txt\"\n"
      "int b;\n"
      "/*** ENDOF ***/\n";
  // The module after Main's command line when no directives are written. The first line, `int a;`
  // with its newline, is 7 characters long, which is why the .py row takes `substr(7)` to put a
  // line-number comment after its own copy of that line.
  const std::string plain_part =
      "int a;\n"
      "/*** Part ***/\n"
      "int p;\n"
      "/*** ENDOF ***/\n"
      "int b;\n"
      "/*** ENDOF ***/\n";
  const Row rows[] = {
      {"LINENUMBER in a C module",
       {{"doc.txt", Program("\"m.c\" # LINENUMBER")}},
       {},
       "m.c",
       c_with_directives},
      {"the option, C++ module",
       {{"doc.txt", Program("\"m.cpp\"")}},
       {"--line-directives"},
       "m.cpp",
       "#line 2 \"doc.txt\"\n/*** Main # FILE \"m.cpp\" ***/\n"
       "int a;\n#line 8 \"doc.txt\"\n/*** Part ***/\nint p;\n/*** ENDOF ***/\n"
       "#line 5 \"doc.txt\"\nint b;\n/*** ENDOF ***/\n"},
      {"absolute form, upper-case .H",
       {{"doc.txt", Program("\"m.H\" # COMMENT OFF")}},
       {"--line-directives=absolute"},
       "m.H",
       "#line 3 \"@DIR@/doc.txt\"\nint a;\n#line 9 \"@DIR@/doc.txt\"\nint p;\n"
       "#line 5 \"@DIR@/doc.txt\"\nint b;\n"},
      {"a name that needs escapes",
       {{"say\"hi\".txt", Program("\"m.y\" # LINENUMBER # COMMENT OFF")}},
       {},
       "m.y",
       "#line 3 \"say\\\"hi\\\".txt\"\nint a;\n#line 9 \"say\\\"hi\\\".txt\"\nint p;\n"
       "#line 5 \"say\\\"hi\\\".txt\"\nint b;\n"},
      {"twins from two documents: the next line id is another document's",
       {{"a.txt",
         "/*** Main # FILE \"m.c\" # LINENUMBER ***/\n/*** Part # MULTIPLE ***/\n"
         "/*** ENDOF ***/\n/*** Part ***/\nint p;\n"},
        {"b.txt", "/*** Part ***/\nint q;\n/*** ENDOF ***/\n"}},
       {},
       "m.c",
       "#line 1 \"a.txt\"\n/*** Main # FILE \"m.c\" # LINENUMBER ***/\n"
       "#line 4 \"a.txt\"\n/*** Part ***/\nint p;\n"
       "#line 1 \"b.txt\"\n/*** Part ***/\nint q;\n/*** ENDOF ***/\n"
       "#line 3 \"a.txt\"\n/*** ENDOF ***/\n"},
      {"LINENUMBER in another module keeps the comment",
       {{"doc.txt", Program("\"m.py\" # LINENUMBER")}},
       {"--line-directives"},
       "m.py",
       "(** Line: 2   File: doc.txt           **)\n"
       "/*** Main # FILE \"m.py\" # LINENUMBER ***/\n"
       "int a;\n"
       "(** Line: 8   File: doc.txt**)\n" +
           plain_part.substr(7)},
      {"the option leaves another module alone",
       {{"doc.txt", Program("\"m.txt\"")}},
       {"--line-directives"},
       "m.txt",
       "/*** Main # FILE \"m.txt\" ***/\n" + plain_part},
      {"a C module without either",
       {{"doc.txt", Program("\"m.c\"")}},
       {},
       "m.c",
       "/*** Main # FILE \"m.c\" ***/\n" + plain_part},
      {"make keeps tabs",
       {{"doc.txt", MakeDocument("Makefile")}},
       {},
       "Makefile",
       "all: hello\n\t@echo all\nhello:\n\t@echo hello\n  \t@echo mixed\n"
       "  hello:\n  \t@echo hello\n    \t@echo mixed\n"},
      {"so does a .mk module",
       {{"doc.txt", MakeDocument("rules.mk")}},
       {},
       "rules.mk",
       "all: hello\n\t@echo all\nhello:\n\t@echo hello\n  \t@echo mixed\n"
       "  hello:\n  \t@echo hello\n    \t@echo mixed\n"},
      {"other modules expand tabs",
       {{"doc.txt", MakeDocument("rules.txt")}},
       {},
       "rules.txt",
       "all: hello\n        @echo all\nhello:\n        @echo hello\n        @echo mixed\n"
       "  hello:\n          @echo hello\n          @echo mixed\n"},
      {"unless the run keeps tabs",
       {{"doc.txt", MakeDocument("rules.txt")}},
       {"--keep-tabs"},
       "rules.txt",
       "all: hello\n\t@echo all\nhello:\n\t@echo hello\n  \t@echo mixed\n"
       "  hello:\n  \t@echo hello\n    \t@echo mixed\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const ProgramResult r = Extract(dir, row.documents, row.args);
    // A failed run ends the whole test here, since there may be no module to compare. A wrong
    // module, checked with EXPECT below, lets the later rows run.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string expected = row.expected;
    // The absolute form is compared with the canonical path, so a temporary directory reached
    // through a symbolic link still matches.
    const std::string here = fs::canonical(dir.path()).string();
    // The mark can occur more than once: the absolute row has it in three directives. Rows without
    // it skip the loop.
    for (size_t at = expected.find("@DIR@"); at != std::string::npos;
         at = expected.find("@DIR@", at)) {
      // 5 is the length of `@DIR@`.
      expected.replace(at, 5, here);
    }
    EXPECT_EQ(dir.Read(row.module), expected);
  }
}

// The wrong value must be refused before any module is written, so besides the status and the
// message the test checks that m.c does not exist.
TEST(LineDirectivesTest, AnUnknownFormIsAUsageError) {
  TempDir dir;
  const ProgramResult r =
      Extract(dir, {{"doc.txt", Program("\"m.c\"")}}, {"--line-directives=relative"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--line-directives takes named or absolute, not 'relative'"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(dir.Exists("m.c"));
}

// A program whose helper, inserted above main, dereferences a null pointer
// at line 18 of crash.txt.
const Documents kCrash = {{"crash.txt",
                           "A program that crashes.\n"
                           "\n"
                           "/*** Main # FILE \"crash.c\" # LINENUMBER ***/\n"
                           "#include <stdio.h>\n"
                           "/*** Helpers ***/\n"
                           "int main(void)\n"
                           "{\n"
                           "    int *p = NULL;\n"
                           "    return poke(p);\n"
                           "}\n"
                           "/*** ENDOF ***/\n"
                           "\n"
                           "The helper:\n"
                           "\n"
                           "/*** Helpers ***/\n"
                           "static int poke(int *p)\n"
                           "{\n"
                           "    return *p + 1;\n"
                           "}\n"
                           "/*** ENDOF ***/\n"}};

TEST(LineDirectivesTest, TheCompilerNamesTheDocumentLine) {
  if (!HasCommand("cc")) GTEST_SKIP() << "no C compiler";
  TempDir dir;
  // A copy, because kCrash is shared with the other tests. The replacement below covers exactly
  // the 18 characters of the old statement and leaves its newline, so every document line keeps
  // its number.
  Documents documents = kCrash;
  // A type error at line 18, column 12 (the initialiser).
  documents[0].second.replace(documents[0].second.find("    return *p + 1;"), 18,
                              "    int *q = 1.5;");
  ASSERT_EQ(Extract(dir, documents).status, 0);
  const ProgramResult build = Shell(dir, "cc -c crash.c");
  EXPECT_NE(build.status, 0);
  // The directive changes the line the compiler reports, while the column comes from the module's
  // own text. After four blanks, `int *q = ` fills columns 5 to 13, so the initialiser begins at
  // 14.
  EXPECT_NE(build.err.find("crash.txt:18:14: error:"), std::string::npos) << build.err;
}

TEST(LineDirectivesTest, TheDebuggerShowsTheDocument) {
  if (!HasCommand("cc") || !HasCommand("gdb")) GTEST_SKIP() << "no C compiler or no gdb";
  TempDir dir;
  ASSERT_EQ(Extract(dir, kCrash).status, 0);
  // -g stores the line numbers given by the directives in the debug information. -O0 keeps poke as
  // a frame of its own with its argument readable, which the backtrace checks need.
  ASSERT_EQ(Shell(dir, "cc -g -O0 -o crash crash.c").status, 0);
  // -nx keeps a user's gdb start-up files out and -batch ends gdb after the last command. `run`
  // stops at the invalid read, so `bt` and `info line` describe that spot.
  const ProgramResult debug =
      Shell(dir, "gdb -nx -batch -ex run -ex bt -ex 'info line' ./crash 2>&1");
  EXPECT_NE(debug.out.find("in poke (p=0x0) at "), std::string::npos) << debug.out;
  // Only the end of the path is checked, so the directory gdb puts before it does not matter. The
  // newline makes sure the number is 18 and not just begins with it.
  EXPECT_NE(debug.out.find("crash.txt:18\n"), std::string::npos) << debug.out;
  EXPECT_NE(debug.out.find("in main () at "), std::string::npos) << debug.out;
  EXPECT_NE(debug.out.find("crash.txt:9\n"), std::string::npos) << debug.out;
  EXPECT_NE(debug.out.find("Line 18 of \""), std::string::npos) << debug.out;
}

TEST(LineDirectivesTest, AddressSanitizerNamesTheDocumentLine) {
#if defined(__SANITIZE_ADDRESS__)
  // The macro is set when this test itself is compiled with AddressSanitizer. GTEST_SKIP returns,
  // so nothing below runs then.
  GTEST_SKIP() << "a sanitizer build";
#endif
  if (!HasCommand("cc")) GTEST_SKIP() << "no C compiler";
  TempDir dir;
  ASSERT_EQ(Extract(dir, kCrash).status, 0);
  // A compiler without the sanitizer's runtime fails here, which counts as a skip and not as a
  // failure.
  if (Shell(dir, "cc -g -fsanitize=address -o crash crash.c").status != 0) {
    GTEST_SKIP() << "no AddressSanitizer";
  }
  // Leak detection is switched off, so the report is about the null read alone.
  const ProgramResult run = Shell(dir, "ASAN_OPTIONS=detect_leaks=0 ./crash");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("in poke "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("crash.txt:18"), std::string::npos) << run.err;
}

TEST(LineDirectivesTest, MakeRunsTheModuleWithItsTabs) {
  if (!HasCommand("make")) GTEST_SKIP() << "no make";
  TempDir dir;
  std::string document = MakeDocument("Makefile");
  // make reads a recipe only after a tab at the start of the line
  document.erase(document.find("  \t@echo mixed\n"), 15);
  // 15 and 18 are the lengths of the two erased lines with their newlines. Without the indented
  // slot the rule `hello` appears once, and its recipe line begins with the tab itself.
  document.erase(document.find("  /*** Rules ***/\n"), 18);
  ASSERT_EQ(Extract(dir, {{"doc.txt", document}}).status, 0);
  const ProgramResult make = Shell(dir, "make");
  EXPECT_EQ(make.status, 0) << make.err;
  // `all` is the first target and so make's default goal. It depends on `hello`, whose recipe
  // therefore runs first. The `@` keeps make from printing the commands themselves.
  EXPECT_EQ(make.out, "hello\nall\n");
}

}  // namespace
}  // namespace nork

namespace nork {
namespace {

// The source map counts the directives: a module line after one is found
// at its document line, and a directive is a line the engine made.
TEST(LineDirectivesMapTest, LinesAfterDirectivesAreFoundInTheDocument) {
  TempDir dir;
  ASSERT_EQ(Extract(dir, {{"doc.txt", Program("\"m.c\" # LINENUMBER")}}, {"--map"}).status, 0);
  struct Row {
    const char* place;
    // 0 for a line taken from the document, 1 for a line the engine made. A place is printed in
    // both cases.
    int status;
    const char* out;
  };
  const Row rows[] = {
      {"m.c:3", 0, "doc.txt:3 Main\n"},
      {"m.c:6", 0, "doc.txt:9 Part\n"},
      {"m.c:9", 0, "doc.txt:5 Main\n"},
      {"m.c:10", 1, "doc.txt:6 Main (made by the engine: copy of the command line)\n"},
      {"m.c:8", 1, "doc.txt:5 Main (made by the engine: line-number comment)\n"},
  };
  for (const Row& row : rows) {
    ProgramOptions options;
    options.args = {"locate", row.place};
    const ProgramResult r = RunProgram(NORK_PATH, dir.path().string(), options);
    EXPECT_EQ(r.status, row.status) << row.place;
    EXPECT_EQ(r.out, row.out) << row.place;
  }
}

// nork check tells each line whose leading tab a run would expand in a module
// whose name says tabs matter; make's modules keep them, and so does a run
// with --keep-tabs.
TEST(KeepTabsTest, CheckTellsTheTabsARunWouldExpand) {
  TempDir dir;
  const Documents documents = {{"doc.txt",
                                "/*** Main # FILE \"main.go\" # COMMENT OFF ***/\n"
                                "package main\n"
                                "func main() {\n"
                                "\tprintln(\"hi\")\n"
                                "/*** Body ***/\n"
                                "}\n"
                                "/*** ENDOF ***/\n"
                                "\n"
                                "/*** Body ***/\n"
                                "\tprintln(\"body\")\n"
                                "    println(\"blanks\")\n"
                                "/*** ENDOF ***/\n"
                                "\n"
                                "/*** Make # FILE \"Makefile\" # COMMENT OFF ***/\n"
                                "all:\n"
                                "\tgo run main.go\n"
                                "/*** ENDOF ***/\n"}};
  // The run also leaves doc.txt and NORK.INI in the directory, where the check below reads them.
  ASSERT_EQ(Extract(dir, documents).status, 0);
  ProgramOptions options;
  options.args = {"check"};
  const ProgramResult check = RunProgram(NORK_PATH, dir.path().string(), options);
  // Warnings alone leave the status at 0.
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out,
            "doc.txt:4: warning: the leading tab becomes blanks in main.go (nork run "
            "--keep-tabs keeps it)\n"
            "doc.txt:10: warning: the leading tab becomes blanks in main.go (nork run "
            "--keep-tabs keeps it)\n");
  options.args = {"check", "--keep-tabs"};
  EXPECT_EQ(RunProgram(NORK_PATH, dir.path().string(), options).out, "");
}

}  // namespace
}  // namespace nork
