// nork stitch end to end: a module edited after nork run is stitched into
// the document, and the next run makes the module exactly as it was left;
// or the stitch is refused and every file stays byte for byte as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBuild = NORK_BUILD_PATH;
const std::string kSource = NORK_SOURCE_PATH;
const std::string kNork = kBuild + "/nork";

// m.c: Main with two QUICK twins in one slot and the stub Body, which o.c
// uses too (at column 2 there, at column 4 in m.c).
constexpr const char* kDocument =
    "A small program.\n"
    "\n"
    "/*** Main # FILE \"m.c\" ***/\n"
    "int main(void)\n"
    "{\n"
    "    /*** Decl # MULTIPLE ***/\n"
    "    /*** Body ***/\n"
    "    return 0;\n"
    "}\n"
    "/*** ENDOF ***/\n"
    "\n"
    "/*** Decl # QUICK ***/\n"
    "int x;\n"
    "\n"
    "/*** Decl # QUICK ***/\n"
    "int y;\n"
    "\n"
    "/*** Body ***/\n"
    "int a = 1;\n"
    "int b = 2;\n"
    "/*** ENDOF ***/\n"
    "\n"
    "/*** Other # FILE \"o.c\" ***/\n"
    "void other(void)\n"
    "{\n"
    "  /*** Body ***/\n"
    "}\n"
    "/*** ENDOF ***/\n";

ProgramResult Nork(const std::string& directory, std::vector<std::string> args) {
  ProgramOptions options;
  options.args = std::move(args);
  options.unset_env.push_back("NORK_DIR");
  return RunProgram(kNork, directory, options);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The C example's settings for prog.txt, with modules in `module_directory`.
void WriteProgram(const TempDir& dir, const std::string& document,
                  const std::string& module_directory = "") {
  const std::string ini = TempDir::ReadFile(kSource + "/examples/c/NORK.INI");
  std::string settings = Replaced(ini, "fibonacci.txt\n", "prog.txt\n");
  settings = Replaced(settings, "------------ MODULE DIRECTORY ------\n\n",
                      "------------ MODULE DIRECTORY ------\n" + module_directory + "\n");
  dir.Write("NORK.INI", settings);
  dir.Write("prog.txt", document);
  if (!module_directory.empty()) fs::create_directories(dir.path() / module_directory);
}

// Every file below dir with its bytes.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir.path()).string()] = TempDir::ReadFile(entry.path());
    }
  }
  return files;
}

struct ModuleEdit {
  std::string module;
  std::string from;
  std::string to;
};

// After nork run, the modules are edited and stitched. A stitch either gives
// the document `document` and a run that leaves the edited modules as they
// are, or is refused with `refusal` and changes nothing.
struct Case {
  std::string name;
  std::vector<ModuleEdit> edits;
  std::string doc_from;  // the change expected in the document
  std::string doc_to;
  std::string refusal;  // when refused: a part of its line
};

void ExpectStitch(const TempDir& dir, const Case& c, const std::string& document,
                  std::vector<std::string> args = {"stitch"}) {
  std::map<std::string, std::string> edited;
  for (const ModuleEdit& e : c.edits) {
    const std::string before = edited.contains(e.module) ? edited[e.module] : dir.Read(e.module);
    edited[e.module] = Replaced(before, e.from, e.to);
    dir.Write(e.module, edited[e.module]);
  }
  const std::map<std::string, std::string> before = Snapshot(dir);
  const ProgramResult r = Nork(dir.path().string(), args);
  if (!c.refusal.empty()) {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was changed\n"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(dir), before);
    return;
  }
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.Read("prog.txt"), Replaced(document, c.doc_from, c.doc_to));
  const ProgramResult run = Nork(dir.path().string(), {"run"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const auto& [module, bytes] : edited) EXPECT_EQ(dir.Read(module), bytes) << module;
}

// Each case in a fresh directory with `document` after nork run.
void ExpectStitches(const std::string& document, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteProgram(dir, document);
    ASSERT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
    ExpectStitch(dir, c, document);
  }
}

TEST(NorkStitch, PlacesEditsInTheirStubsOrRefusesChangingNothing) {
  const std::vector<Case> cases = {
      {"one changed line",
       {{"m.c", "    int a = 1;", "    int a = 10;"}},
       "int a = 1;",
       "int a = 10;",
       ""},
      {"a line added at the start of a stub",
       {{"m.c", "    /*** Body ***/\n", "    /*** Body ***/\n    int s;\n"}},
       "/*** Body ***/\nint a",
       "/*** Body ***/\nint s;\nint a",
       ""},
      {"a line added in the middle of a stub",
       {{"m.c", "    int a = 1;\n", "    int a = 1;\n    int m;\n"}},
       "int a = 1;\n",
       "int a = 1;\nint m;\n",
       ""},
      {"a line added at the end of a stub",
       {{"m.c", "    int b = 2;\n", "    int b = 2;\n    int e;\n"}},
       "int b = 2;\n",
       "int b = 2;\nint e;\n",
       ""},
      {"a deleted line", {{"m.c", "    int a = 1;\n", ""}}, "int a = 1;\n", "", ""},
      {"an inserted stub's lines lose its column",
       {{"m.c", "    int b = 2;\n", "    if (a)\n        b = 2;\n"}},
       "int b = 2;\n",
       "if (a)\n    b = 2;\n",
       ""},
      {"a line after an inserted stub goes to the stub around it",
       {{"m.c", "    /*** ENDOF ***/\n    return 0;",
         "    /*** ENDOF ***/\n    a++;\n    return 0;"}},
       "    /*** Body ***/\n    return 0;",
       "    /*** Body ***/\n    a++;\n    return 0;",
       ""},
      {"a line at a twin border goes to the twin before it",
       {{"m.c", "    int x;\n", "    int x;\n    int w;\n"}},
       "int x;\n",
       "int x;\nint w;\n",
       ""},
      {"a stub in two slots edited the same way is changed once",
       {{"m.c", "    int a = 1;", "    int a = 5;"}, {"o.c", "  int a = 1;", "  int a = 5;"}},
       "int a = 1;",
       "int a = 5;",
       ""},
      {"a stub in two slots edited differently",
       {{"m.c", "    int a = 1;", "    int a = 5;"}, {"o.c", "  int a = 1;", "  int a = 6;"}},
       "",
       "",
       "m.c:9 and o.c:5: the lines of stub 'Body' (prog.txt:19) stand in both places and were "
       "edited differently"},
      {"a copied command line edited",
       {{"m.c", "    /*** Body ***/", "    /*** Body2 ***/"}},
       "",
       "",
       "m.c:8: the edit touches a line the engine made, the copy of the command line "
       "prog.txt:18"},
      {"a line left of its stub's column",
       {{"m.c", "    int a = 1;", "  int a = 1;"}},
       "",
       "",
       "m.c:9: the line starts at column 3, left of its stub's column 5"},
      {"a trailing blank, which a run drops, puts the document back",
       {{"m.c", "    int a = 1;", "    int a = 1; "}},
       "",
       "",
       "m.c:9: the documents would not make this line as the module has it (prog.txt:19)"},
      {"a line before the module's first command line",
       {{"m.c", "/*** Main", "int first;\n/*** Main"}},
       "",
       "",
       "m.c:1: lines before the copy of the command line prog.txt:3 cannot be placed"},
  };
  ExpectStitches(kDocument, cases);
}

// Main with COMMENT OFF: two twins Outer at column 2, the first of which
// ends with the slot Inner. A line after Inner's last line stays in Inner,
// though the next line is the second twin's; a line after the last twin goes
// to Main, which holds the slot.
TEST(NorkStitch, LinesAfterANestedStubGoToTheStubThatHoldsIt) {
  constexpr const char* kNested =
      "/*** Main # FILE \"m.c\" # COMMENT OFF ***/\n"
      "begin();\n"
      "  /*** Outer # MULTIPLE ***/\n"
      "end();\n"
      "/*** ENDOF ***/\n"
      "/*** Outer ***/\n"
      "a();\n"
      "/*** Inner ***/\n"
      "/*** ENDOF ***/\n"
      "/*** Outer ***/\n"
      "b();\n"
      "/*** ENDOF ***/\n"
      "/*** Inner ***/\n"
      "i();\n"
      "/*** ENDOF ***/\n";
  ExpectStitches(kNested, {{"before a twin of the stub around it",
                            {{"m.c", "  i();\n", "  i();\n  j();\n"}},
                            "i();\n",
                            "i();\nj();\n",
                            ""},
                           {"after the last twin",
                            {{"m.c", "  b();\n", "  b();\n  c();\n"}},
                            "  /*** Outer # MULTIPLE ***/\nend();",
                            "  /*** Outer # MULTIPLE ***/\n  c();\nend();",
                            ""}});
}

// A module that shares a stitched stub is written anew, as the next run would
// write it; one edited by hand but not named is left alone.
TEST(NorkStitch, WritesAnewTheModulesThatShareAStitchedStub) {
  for (const bool o_edited : {false, true}) {
    SCOPED_TRACE(o_edited ? "o.c edited" : "o.c as written");
    TempDir dir;
    WriteProgram(dir, kDocument);
    ASSERT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
    dir.Write("m.c", Replaced(dir.Read("m.c"), "    int a = 1;", "    int a = 10;"));
    if (o_edited) dir.Write("o.c", Replaced(dir.Read("o.c"), "}", "}\n// mine"));
    const std::string o_before = dir.Read("o.c");
    const ProgramResult r = Nork(dir.path().string(), {"stitch", "m.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("o.c"),
              o_edited ? o_before : Replaced(o_before, "  int a = 1;", "  int a = 10;"));
    EXPECT_EQ(r.out.find("Generating file:  o.c\n") != std::string::npos, !o_edited) << r.out;
  }
}

// What nork stitch cannot work on ends it with 2 and a line that says why.
TEST(NorkStitch, TellsWhatItCannotRead) {
  struct Failure {
    bool run_first;
    std::vector<std::string> args;
    std::string error;
  };
  for (const Failure& f : std::vector<Failure>{
           {false,
            {"stitch"},
            "nork stitch: NORK_MAP.JSON: No such file or directory; nork run "
            "writes it"},
           {true, {"stitch", "x.c"}, "nork stitch: x.c is not a module that the settings write\n"},
           {true, {"stitch", "--settings", "NONE.INI"}, "cannot read the settings file NONE.INI"},
       }) {
    SCOPED_TRACE(f.error);
    TempDir dir;
    WriteProgram(dir, kDocument);
    if (f.run_first) {
      ASSERT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
    }
    const std::map<std::string, std::string> before = Snapshot(dir);
    const ProgramResult r = Nork(dir.path().string(), f.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(f.error), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(dir), before);
  }
}

// A document with CR LF line ends keeps them, new lines included; modules
// in a module directory are found there.
TEST(NorkStitch, KeepsCrLfAndFindsModulesInTheirDirectory) {
  TempDir dir;
  const std::string document = WithCrLf(kDocument);
  WriteProgram(dir, document, "out/");
  ASSERT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
  ExpectStitch(dir,
               Case{"",
                    {{"out/m.c", "    int a = 1;\n", "    int a = 10;\n    int n;\n"}},
                    "int a = 1;\r\n",
                    "int a = 10;\r\nint n;\r\n",
                    ""},
               document);
}

// A document changed after the run as well as the module: nothing is stitched.
TEST(NorkStitch, RefusesWhenBothSidesWereEdited) {
  TempDir dir;
  WriteProgram(dir, kDocument);
  ASSERT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
  const std::string document = kDocument + std::string("More text.\n");
  dir.Write("prog.txt", document);
  fs::last_write_time(dir.path() / "prog.txt",
                      fs::last_write_time(dir.path() / "NORK_MAP.JSON") + std::chrono::seconds(1));
  ExpectStitch(dir,
               Case{"",
                    {{"m.c", "    int a = 1;", "    int a = 10;"}},
                    "",
                    "",
                    "m.c:9: edited in the module (its lines come from prog.txt:19), and prog.txt "
                    "changed since NORK_MAP.JSON was written: both sides were edited"},
               document);
}

// A run's --line-directives and --keep-tabs are in its map: stitch expands
// the modules as that run wrote them, so a module left alone holds no edit
// and an edit still goes to its stub.
TEST(NorkStitch, ExpandsTheModulesAsTheRunThatWroteThem) {
  TempDir dir;
  const std::string document = Replaced(kDocument, "int a = 1;\n", "\tint a = 1;\n");
  WriteProgram(dir, document);
  ASSERT_EQ(Nork(dir.path().string(), {"run", "--line-directives", "--keep-tabs"}).status, 0);
  ASSERT_NE(dir.Read("m.c").find("#line"), std::string::npos);
  ASSERT_NE(dir.Read("m.c").find("\tint a = 1;"), std::string::npos);
  const ProgramResult idle = Nork(dir.path().string(), {"stitch"});
  EXPECT_EQ(idle.status, 0) << idle.out << idle.err;
  EXPECT_EQ(dir.Read("prog.txt"), document);

  dir.Write("m.c", Replaced(dir.Read("m.c"), "int b = 2;", "int b = 20;"));
  const ProgramResult r = Nork(dir.path().string(), {"stitch"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.Read("prog.txt"), Replaced(document, "int b = 2;", "int b = 20;"));
}

TEST(NorkStitch, DryRunShowsTheDocumentsChangesAndChangesNothing) {
  TempDir dir;
  WriteProgram(dir, kDocument);
  ASSERT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
  dir.Write("m.c", Replaced(dir.Read("m.c"), "    int b = 2;\n", "    int b = 3;\n    b++;\n"));
  const std::map<std::string, std::string> before = Snapshot(dir);
  const ProgramResult r = Nork(dir.path().string(), {"stitch", "--dry-run", "m.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "--- prog.txt\n+++ prog.txt\n@@ -17,7 +17,8 @@\n"
            " \n /*** Body ***/\n int a = 1;\n-int b = 2;\n+int b = 3;\n+b++;\n /*** ENDOF ***/\n"
            " \n /*** Other # FILE \"o.c\" ***/\n");
  EXPECT_EQ(Snapshot(dir), before);
}

// A formatter that breaks lines and moves them, but leaves the copied
// command lines alone, gives documents that make the formatted module.
TEST(NorkStitch, ModuleRunThroughClangFormatRoundTrips) {
  TempDir dir;
  for (const char* name : {"NORK.INI", "fibonacci.txt"})
    fs::copy(fs::path(kSource) / "examples/c" / name, dir.path() / name);
  ASSERT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
  const ProgramResult format = RunShell(
      dir.path().string(),
      "command -v clang-format >/dev/null || exit 77; clang-format -i "
      "--style='{BasedOnStyle: LLVM, IndentWidth: 4, ColumnLimit: 40}' --lines=24:40 fib.c");
  if (format.status == 77) GTEST_SKIP() << "no clang-format on this machine";
  ASSERT_EQ(format.status, 0) << format.err;
  const std::string formatted = dir.Read("fib.c");
  ASSERT_NE(formatted.find("int main(int argc, char **argv) {\n"), std::string::npos) << formatted;
  const ProgramResult r = Nork(dir.path().string(), {"stitch", "fib.c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      dir.Read("fibonacci.txt").find("    printf(\"fib(%2d) = %lu\\n\", n,\n           fib(n));\n"),
      std::string::npos);
  EXPECT_EQ(Nork(dir.path().string(), {"run"}).status, 0);
  EXPECT_EQ(dir.Read("fib.c"), formatted);
}

}  // namespace
}  // namespace nork::testing
