// NORK_2 in a build: the make rules of --deps, runs in one directory at the
// same time, and the Makefile of examples/make driven by make itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kBuild = NORK_BUILD_PATH;
const std::string kSource = NORK_SOURCE_PATH;
const std::string kEngine = kBuild + "/NORK_2";

ProgramResult Shell(const fs::path& dir, const std::string& script) {
  return testing::RunShell(dir.string(), script);
}

std::string Settings(const std::vector<std::string>& documents) {
  SETTINGS s = DefaultSettings();
  s.INPUT_COUNT = static_cast<int16_t>(documents.size());
  for (size_t i = 0; i < documents.size(); ++i) s.INPUT_FILES[i] = MakeFileSpec(documents[i]);
  return SettingsFileText(s);
}

// A file saved in the tick a run begins carries the run's time, and the run
// then keeps its stamp a second older; written a while ago, it does not.
void Backdate(const fs::path& file) {
  fs::last_write_time(file, fs::last_write_time(file) - 10s);
}

std::string Main(const std::string& file, const std::string& code) {
  return "(*** M # FILE \"" + file + "\" ***)\n" + code + "(*** ENDOF ***)\n";
}

// Names through real make: each is a module and, with "doc " before it, a
// document. The rules let make read the module's name back unchanged, find
// nothing to do after the run, and run the engine again once the document
// changes; a name make cannot read is refused and no rules are written.
TEST(MakeRules, EveryNameReachesMakeAsWrittenOrIsRefused) {
  if (Shell(".", "command -v make").status != 0) GTEST_SKIP() << "make missing";
  struct Row {
    const char* name;
    bool refused;
  };
  const Row rows[] = {
      {"plain.c", false}, {"a b.c", false},   {"a#b.c", false},  {"a$b.c", false},
      {"a:b.c", false},   {"a%b.c", false},   {"a=b.c", false},  {"a*b.c", false},
      {"a?b.c", false},   {"a[x]b.c", false}, {"a(b).c", false}, {"-a,{b}&!<c>@^'.c", false},
      {"a;b.c", true},    {"a|b.c", true},    {"a\\b.c", true},  {"a\tb.c", true},
      {"~a.c", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string document = std::string("doc ") + row.name;
    dir.Write("NORK.INI", Settings({document}));
    dir.Write(document, Main(row.name, "x\n"));
    Backdate(dir / document);
    Backdate(dir / "NORK.INI");
    dir.Write("Makefile",
              "include rules.d\n"
              ".nork.stamp: ; @echo ENGINE\n"
              "out: $(NORK_MODULES) ; $(file >out,[$^])\n");
    ProgramOptions options;
    options.args = {"--deps", "rules.d"};
    const ProgramResult r = RunProgram(kEngine, dir.path().string(), options);
    if (row.refused) {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.out.find("Cannot write the make rules rules.d: make cannot read the name "),
                std::string::npos)
          << r.out;
      EXPECT_FALSE(dir.Exists("rules.d"));
      EXPECT_FALSE(dir.Exists(".nork.stamp"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    const ProgramResult made = Shell(dir.path(), "make out");
    ASSERT_EQ(made.status, 0) << made.out << made.err << dir.Read("rules.d");
    EXPECT_EQ(made.out.find("ENGINE"), std::string::npos) << made.out;
    EXPECT_EQ(dir.Read("out"), std::string("[") + row.name + "]\n");
    EXPECT_EQ(Shell(dir.path(), "make -q out").status, 0);
    fs::last_write_time(dir / document, fs::file_time_type::clock::now() + 10s);
    EXPECT_EQ(Shell(dir.path(), "make -q out").status, 1);
    EXPECT_NE(Shell(dir.path(), "make -n out").out.find("ENGINE"), std::string::npos);
  }
}

// The rules and the stamp belong to a run that ended with 0: a run with a
// finding under --strict, one that cannot read a document and one that names
// a module make cannot read leave both as they were, so make runs the engine
// again.
TEST(MakeRules, OnlyARunThatEndsWithZeroWritesRulesAndStamp) {
  TempDir dir;
  dir.Write("NORK.INI", Settings({"doc"}));
  dir.Write("doc", Main("a.c", "a\n"));
  Backdate(dir / "doc");
  Backdate(dir / "NORK.INI");
  ProgramOptions options;
  options.args = {"--strict", "--deps", "nork.d", "--stamp", "stamp"};
  ASSERT_EQ(RunProgram(kEngine, dir.path().string(), options).status, 0);
  const std::string rules = dir.Read("nork.d");
  EXPECT_NE(rules.find("\nstamp: NORK.INI doc\na.c: stamp ; +\n"), std::string::npos) << rules;
  const auto stamp_time = fs::last_write_time(dir / "stamp");
  EXPECT_LT(fs::last_write_time(dir / "doc"), stamp_time);

  const std::string failing[] = {
      Main("a.c", "a\n(*** open ***)\n") + Main("b.c", "b\n"),  // an open slot
      Main("a.c", "a\n") + Main("b;c.c", "b\n"),                // a name make cannot read
  };
  for (const std::string& document : failing) {
    dir.Write("doc", document);
    const ProgramResult r = RunProgram(kEngine, dir.path().string(), options);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_EQ(dir.Read("nork.d"), rules);
    EXPECT_EQ(fs::last_write_time(dir / "stamp"), stamp_time);
  }
  dir.Write("NORK.INI", Settings({"doc", "gone"}));
  EXPECT_EQ(RunProgram(kEngine, dir.path().string(), options).status, 2);
  EXPECT_EQ(dir.Read("nork.d"), rules);
  EXPECT_EQ(fs::last_write_time(dir / "stamp"), stamp_time);

  // A document that changes while the run reads it is newer than the stamp.
  dir.Write("NORK.INI", Settings({"doc"}));
  dir.Write("doc", Main("a.c", "a\n"));
  fs::last_write_time(dir / "doc", fs::file_time_type::clock::now() + 30s);
  ASSERT_EQ(RunProgram(kEngine, dir.path().string(), options).status, 0);
  EXPECT_LT(fs::last_write_time(dir / "stamp"), fs::last_write_time(dir / "doc"));

  options.args = {"--stamp", "stamp"};
  const ProgramResult alone = RunProgram(kEngine, dir.path().string(), options);
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("option --stamp needs --deps"), std::string::npos) << alone.err;
}

// A module the previous run with these settings wrote and no main stub
// produces any more is named at every run while it is on the disk, a finding
// for --strict; nork clean removes it with everything else the engine wrote,
// and nothing else.
TEST(LeftModules, NamedAtEachRunAndRemovedByClean) {
  TempDir dir;
  dir.Write("NORK.INI", Settings({"doc"}));
  dir.Write("other.ini", Settings({"doc2"}));
  dir.Write("doc", Main("old.c", "a\n") + Main("keep.c", "k\n"));
  dir.Write("doc2", Main("two.c", "2\n"));
  dir.Write("mine.c", "the user's own\n");
  // Another settings file in the same directory has modules of its own.
  ProgramOptions options;
  options.args = {"--map", "--settings", "other.ini"};
  ASSERT_EQ(RunProgram(kEngine, dir.path().string(), options).status, 0);
  options.args = {"--map", "--deps", "nork.d"};
  const ProgramResult first = RunProgram(kEngine, dir.path().string(), options);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.out.find("no longer produced"), std::string::npos) << first.out;
  // The map keeps the other settings file's modules: both stay locatable.
  for (const auto& [place, found] : {std::pair{"two.c:2", "doc2:2"}, {"keep.c:2", "doc:5"}}) {
    const ProgramResult located = Shell(dir.path(), kBuild + "/nork locate " + place);
    EXPECT_EQ(located.status, 0) << located.err;
    EXPECT_NE(located.out.find(found), std::string::npos) << located.out;
  }

  const std::string line = "Module old.c is no longer produced; remove it or run nork clean";
  dir.Write("doc", Main("new.c", "a\n") + Main("keep.c", "k\n"));
  for (const bool strict : {false, true}) {
    options.args = {"--map", "--deps", "nork.d", "--locations"};
    if (strict) options.args.push_back("--strict");
    const ProgramResult r = RunProgram(kEngine, dir.path().string(), options);
    EXPECT_EQ(r.status, strict ? 1 : 0);
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("old.c:1: warning: " + line), std::string::npos) << r.err;
  }

  const std::string clean = kBuild + "/nork clean";
  dir.Write("keep.c", "changed by hand\n");
  const ProgramResult kept = Shell(dir.path(), clean);
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("nork clean: left keep.c (it has 1 lines, nork wrote 3; changed since)"),
            std::string::npos)
      << kept.err;
  EXPECT_EQ(kept.out,
            "removed new.c\nremoved two.c\nremoved old.c\nremoved .nork.stamp\nremoved nork.d\n");
  EXPECT_TRUE(dir.Exists("NORK_MAP.JSON")) << "the record stays while a module is left";

  fs::remove(dir / "keep.c");
  const ProgramResult cleaned = Shell(dir.path(), clean);
  EXPECT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_EQ(cleaned.out, "removed NORK_MAP.JSON\n");
  std::vector<std::string> remaining;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    remaining.push_back(entry.path().filename().string());
  }
  std::sort(remaining.begin(), remaining.end());
  EXPECT_EQ(remaining,
            (std::vector<std::string>{"NORK.INI", "doc", "doc2", "mine.c", "other.ini"}));
  const ProgramResult again = Shell(dir.path(), clean);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "nork clean: no NORK_MAP.JSON here; nothing to remove\n");
}

// Two runs with their own settings files in one directory take turns on
// NORK_SEG.TMP: both complete with their modules, again and again.
TEST(ConcurrentRuns, TwoRunsInOneDirectoryBothComplete) {
  TempDir dir;
  std::string code1, code2;
  for (int i = 0; i < 3000; ++i) {
    code1 += "one " + std::to_string(i) + "\n";
    code2 += "two " + std::to_string(i) + "\n";
  }
  dir.Write("s1.ini", Settings({"doc1"}));
  dir.Write("s2.ini", Settings({"doc2"}));
  dir.Write("doc1", Main("m1.out", code1));
  dir.Write("doc2", Main("m2.out", code2));
  for (int round = 0; round < 20; ++round) {
    fs::remove(dir / "m1.out");
    fs::remove(dir / "m2.out");
    const ProgramResult r =
        Shell(dir.path(), "'" + kEngine + "' --settings s1.ini >o1 2>&1 & '" + kEngine +
                              "' --settings s2.ini >o2 2>&1 & "
                              "wait $!; s2=$?; wait; s1=$?; exit $((s1 + s2))");
    ASSERT_EQ(r.status, 0) << dir.Read("o1") << dir.Read("o2");
    ASSERT_EQ(dir.Read("m1.out"), Main("m1.out", code1)) << round;
    ASSERT_EQ(dir.Read("m2.out"), Main("m2.out", code2)) << round;
    ASSERT_FALSE(dir.Exists("NORK_SEG.TMP"));
  }
}

// The objects a make run compiled: its lines "cc ... -c -o OBJECT SOURCE".
std::vector<std::string> Compiled(const ProgramResult& made) {
  std::vector<std::string> objects;
  const std::regex compile(R"(-c -o (\S+))");
  for (std::sregex_iterator it(made.out.begin(), made.out.end(), compile), end; it != end; ++it) {
    objects.push_back((*it)[1].str());
  }
  std::sort(objects.begin(), objects.end());
  return objects;
}

void Edit(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = TempDir::ReadFile(file.string());
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The first block of make text in the README after `after`.
std::string ReadmeMakeBlock(std::string_view after) {
  const std::string readme = TempDir::ReadFile(kSource + "/README.md");
  const size_t section = readme.find(after);
  if (section == std::string::npos) return "(not in the README)";
  const size_t start = readme.find("```make\n", section) + 8;
  return readme.substr(start, readme.find("```", start) - start);
}

// The README shows the Makefile of examples/make whole, without its comments.
TEST(MakeExample, TheReadmeShowsItsMakefile) {
  std::string makefile;
  std::istringstream lines(TempDir::ReadFile(kSource + "/examples/make/Makefile"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#") ||
        (line.empty() && (makefile.empty() || makefile.ends_with("\n\n")))) {
      continue;
    }
    makefile += line + "\n";
  }
  while (makefile.ends_with("\n\n")) makefile.pop_back();
  EXPECT_EQ(ReadmeMakeBlock("The complete Makefile of `examples/make`"), makefile);
}

// examples/make, copied as checked out, through each step of its life: make
// builds it from a clean tree, has nothing to do after, runs the engine and
// compiles exactly the objects whose module changed, fails as long as the
// document has an open slot, names a module left behind by a rename, and
// make clean leaves the tree as it was checked out.
TEST(MakeExample, RebuildsExactlyWhatChangedAndNeverAfterAFailedRun) {
  if (Shell(".", "command -v make && command -v cc").status != 0) {
    GTEST_SKIP() << "make or cc missing";
  }
  TempDir tree;
  const fs::path work = tree.path() / "make";
  fs::copy(fs::path(kSource) / "examples/make", work, fs::copy_options::recursive);
  const std::vector<std::string> checked_out = Tree(work);
  const fs::path document = work / "stats.txt";
  const std::string make = "LC_ALL=C make NORK='" + kBuild + "/nork' ";
  const std::string engine_line = "nork run --quiet --deps nork.d";
  using Objects = std::vector<std::string>;

  const ProgramResult first = Shell(work, make + "-j2");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(Compiled(first), (Objects{"src/main.o", "src/stats.o"}));
  EXPECT_EQ(TempDir::ReadFile((work / "nork.d").string()),
            ReadmeMakeBlock("writes, after a run that ends with 0, rules that"));
  EXPECT_EQ(Shell(work, "printf '4\\n1\\n7\\n' | ./stats").out,
            "count 3\nsum 12\nmin 1\nmax 7\nmean 4\n");
  EXPECT_EQ(Shell(work, make + "-q").status, 0) << "nothing to do after a build";
  EXPECT_EQ(Shell(work, make + "-n").out, "make: 'stats' is up to date.\n");

  // Prose: the engine runs, every module keeps its bytes and its time.
  Edit(document, "This document holds", "This short document holds");
  const ProgramResult prose = Shell(work, make);
  EXPECT_EQ(prose.status, 0) << prose.err;
  EXPECT_NE(prose.out.find(engine_line), std::string::npos) << prose.out;
  EXPECT_EQ(Compiled(prose), Objects{});
  EXPECT_EQ(Shell(work, make + "-q").status, 0);

  // Rules deleted alone: the engine runs for them.
  fs::remove(work / "nork.d");
  const ProgramResult rules = Shell(work, make);
  EXPECT_EQ(rules.status, 0) << rules.err;
  EXPECT_NE(rules.out.find(engine_line), std::string::npos) << rules.out;
  EXPECT_EQ(Compiled(rules), Objects{});
  EXPECT_TRUE(fs::exists(work / "nork.d"));

  // Code in one stub: its module's object alone.
  Edit(document, "    s->sum += x;", "    s->sum = s->sum + x;");
  const ProgramResult code = Shell(work, make);
  EXPECT_EQ(code.status, 0) << code.err;
  EXPECT_EQ(Compiled(code), Objects{"src/stats.o"});

  // An open slot: make fails, and fails again, until the document is fixed.
  Edit(document, "    /*** Print the summary ***/", "    /*** Print the summry ***/");
  for (int round = 0; round < 2; ++round) {
    const ProgramResult failed = Shell(work, make);
    EXPECT_NE(failed.status, 0) << round;
    EXPECT_NE(failed.out.find(engine_line), std::string::npos) << round;
    EXPECT_NE(failed.err.find("open slot: no stub fills"), std::string::npos) << failed.err;
    EXPECT_EQ(Compiled(failed), Objects{}) << round;
  }
  Edit(document, "summry", "summary");
  const ProgramResult fixed = Shell(work, make);
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(Compiled(fixed), Objects{"src/main.o"});

  // A renamed module: the old one is named, and make fails until it is gone.
  Edit(document, "FILE \"stats.c\"", "FILE \"summary.c\"");
  const ProgramResult renamed = Shell(work, make);
  EXPECT_NE(renamed.status, 0);
  EXPECT_NE(
      renamed.out.find("Module src/stats.c is no longer produced; remove it or run nork clean"),
      std::string::npos)
      << renamed.out;
  fs::remove(work / "src/stats.c");
  const ProgramResult after_rename = Shell(work, make);
  EXPECT_EQ(after_rename.status, 0) << after_rename.out << after_rename.err;
  EXPECT_EQ(Compiled(after_rename), Objects{"src/summary.o"});
  EXPECT_EQ(Shell(work, make + "-q").status, 0);

  const ProgramResult cleaned = Shell(work, make + "clean");
  EXPECT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
  EXPECT_EQ(Tree(work), checked_out);
}

}  // namespace
}  // namespace nork
