// NORK_2 in a build: the make rules of --deps, runs in one directory at the
// same time, and the Makefile of examples/make driven by make itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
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

std::string Main(const std::string& file, const std::string& code) {
  return "(*** M # FILE \"" + file + "\" ***)\n" + code + "(*** ENDOF ***)\n";
}

TEST(MakeRules, EveryModuleDependsOnTheSettingsAndEveryDocument) {
  TempDir dir;
  dir.Write("other.ini", Settings({"doc one.txt", "d$2"}));
  dir.Write("doc one.txt", Main("a.out", "a\n"));
  dir.Write("d$2", Main("b#1.out", "b\n"));
  ProgramOptions options;
  options.args = {"--settings", "other.ini", "--deps", "rules.d"};
  const ProgramResult r = RunProgram(kEngine, dir.path().string(), options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("rules.d"),
            "a.out: other.ini doc\\ one.txt d$$2\n"
            "b\\#1.out: other.ini doc\\ one.txt d$$2\n"
            "doc\\ one.txt:\n"
            "d$$2:\n");

  // A run that cannot read a document writes no rules.
  dir.Write("other.ini", Settings({"doc one.txt", "gone"}));
  fs::remove(dir / "rules.d");
  EXPECT_EQ(RunProgram(kEngine, dir.path().string(), options).status, 2);
  EXPECT_FALSE(dir.Exists("rules.d"));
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

// examples/make beside a copy of the C example's document: make -j2 from a
// clean tree, nothing to do when nothing changed, a new extraction after the
// document is touched.
TEST(MakeExample, ExtractsCompilesAndFollowsTheDocument) {
  if (Shell(".", "command -v make && command -v cc").status != 0) {
    GTEST_SKIP() << "make or cc missing";
  }
  TempDir tree;
  fs::create_directories(tree / "make");
  fs::create_directories(tree / "c");
  for (const char* name : {"Makefile", "NORK.INI"}) {
    fs::copy_file(fs::path(kSource) / "examples/make" / name, tree.path() / "make" / name);
  }
  fs::copy_file(fs::path(kSource) / "examples/c/fibonacci.txt", tree.path() / "c/fibonacci.txt");
  const fs::path work = tree.path() / "make";
  const std::string make = "make NORK='" + kBuild + "/nork' ";

  const ProgramResult first = Shell(work, make + "-j2");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_TRUE(fs::exists(work / "fib"));
  EXPECT_TRUE(fs::exists(work / "nork.d"));
  EXPECT_EQ(Shell(work, make + "-q").status, 0) << "nothing to do when nothing changed";

  // Everything made goes 10 seconds back, then the document is touched.
  for (const auto& entry : fs::directory_iterator(work)) {
    fs::last_write_time(entry.path(), entry.last_write_time() - std::chrono::seconds(10));
  }
  const fs::path document = tree.path() / "c/fibonacci.txt";
  fs::last_write_time(document, fs::file_time_type::clock::now());
  EXPECT_EQ(Shell(work, make + "-q").status, 1) << "a touched document extracts again";
  const ProgramResult again = Shell(work, make);
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("nork run --quiet --line-directives --deps nork.d"), std::string::npos)
      << again.out;
  EXPECT_EQ(Shell(work, make + "-q").status, 0);
}

}  // namespace
}  // namespace nork
