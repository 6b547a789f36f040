// End-to-end runs of NORK_2 that generate modules: each case directory under
// tests/cases holds the documents (input/) and what the run must produce
// (expected/: terminal.txt, and every file to compare, NORK.RPT included).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::MaskTime;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// The message file of these runs, so that diagnostics read the same whatever
// the shipped texts say.
constexpr std::string_view kMessages =
    "01GENMOD (2.1): Module file @ cannot be created.%\n"
    "02GENMOD (4.1): Module file @ could not be closed.%\n";

const fs::path& CasesDir() {
  static const fs::path dir = NORK_CASES_DIR;
  return dir;
}

std::string SettingsFile(const SETTINGS& s) {
  TempDir scratch;
  TextWriter f;
  f.OpenWrite(scratch / "NORK.INI");
  WRITE_SETTINGS(f, s);
  f.Close();
  // The engine would run silently with the defaults if the file were rejected.
  SETTINGS back = DefaultSettings();
  bool ok = false;
  Text132 message = BlankText();
  int16_t code = -1;
  TextReader reader;
  READ_SETTINGS(reader, back, MakeFileSpec(scratch / "NORK.INI"), ok, message, code);
  EXPECT_EQ(code, 0) << "settings rejected";
  return scratch.Read("NORK.INI");
}

SETTINGS Documents(const std::vector<std::string>& names) {
  SETTINGS s = DefaultSettings();
  for (const std::string& name : names)
    s.INPUT_FILES[static_cast<size_t>(s.INPUT_COUNT++)] = MakeFileSpec(name);
  return s;
}

// Files below `root`, as relative paths.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

ProgramResult RunEngine(const TempDir& dir, long long file_size_limit = 0) {
  ProgramOptions options;
  options.env = {{"NORK_DIR", dir.path().string()}};
  options.file_size_limit = file_size_limit;
  return RunProgram(NORK_2_PATH, dir.path().string(), options);
}

struct Case {
  const char* name;
  std::vector<std::string> documents;  // in scanning order
  std::function<void(SETTINGS&)> adjust;
  std::vector<std::string> directories;  // made before the run
};

void RunCase(const Case& c) {
  SCOPED_TRACE(c.name);
  const fs::path input = CasesDir() / c.name / "input";
  const fs::path expected = CasesDir() / c.name / "expected";
  TempDir dir;
  fs::copy(input, dir.path(), fs::copy_options::recursive);
  SETTINGS settings = Documents(c.documents);
  if (c.adjust) c.adjust(settings);
  dir.Write("NORK.INI", SettingsFile(settings));
  dir.Write("NORK_MSG.DAT", kMessages);
  for (const std::string& d : c.directories) fs::create_directories(dir.path() / d);

  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(MaskTime(r.out), TempDir::ReadFile((expected / "terminal.txt").string()));

  std::set<std::string> wanted = FilesBelow(input);
  wanted.insert({"NORK.INI", "NORK_MSG.DAT"});
  for (const std::string& name : FilesBelow(expected)) {
    if (name == "terminal.txt") continue;
    wanted.insert(name);
    EXPECT_EQ(MaskTime(dir.Read(name)), TempDir::ReadFile((expected / name).string())) << name;
  }
  // Nothing else: no temporary module, no NORK_SEG.TMP, no unselected module.
  EXPECT_EQ(FilesBelow(dir.path()), wanted);
}

SETTINGS& WithReport(SETTINGS& s) {
  s.DESTINATION = MakeText("BOTH");
  return s;
}

TEST(GenerateRunTest, DocumentsGiveTheExpectedModulesAndReports) {
  const std::vector<Case> cases = {
      {"walkthrough", {"doc.txt"}, [](SETTINGS& s) { WithReport(s); }, {}},
      {"comment_off", {"doc.txt"}, nullptr, {}},
      {"comment_on", {"doc.txt"}, nullptr, {}},
      {"linenumber", {"a.txt", "b.txt"}, nullptr, {}},
      {"fillers", {"doc.txt"}, nullptr, {}},
      {"open_slots", {"doc.txt"}, [](SETTINGS& s) { WithReport(s); }, {}},
      // Module names are compared exactly: LOWER.OUT does not select
      // Lower.out; of two entries for UPPER.OUT the last one's directory wins.
      {"extracted",
       {"doc.txt"},
       [](SETTINGS& s) {
         s.MODULES_MODE = MakeText("EXTRACTED");
         s.MODULE_COUNT = 3;
         s.MODULES[0] = {MakeFileSpec("UPPER.OUT"), MakeFileSpec("A/")};
         s.MODULES[1] = {MakeFileSpec("LOWER.OUT"), MakeFileSpec("OUT/")};
         s.MODULES[2] = {MakeFileSpec("UPPER.OUT"), MakeFileSpec("OUT/")};
       },
       {"A", "OUT"}},
      {"uncreatable", {"doc.txt"}, nullptr, {}},
  };
  for (const Case& c : cases) RunCase(c);
}

// A module that is a device is written directly: a failure shows when it is
// closed, and the device stays what it is.
TEST(GenerateRunTest, ADeviceTargetIsWrittenInPlace) {
  if (!fs::is_character_file("/dev/null")) GTEST_SKIP() << "no /dev/null";
  RunCase({"device_target",
           {"doc.txt"},
           [](SETTINGS& s) { s.MODULE_DIRECTORY = MakeFileSpec("/dev/"); },
           {}});
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A document whose main stub fills 40 slots with one stub of 100 lines: the
// module (about 250 KB) outgrows what its segment store needs.
std::string LargeModuleDocument() {
  std::string doc = "(*** M # FILE \"m.out\" ***)\n";
  for (int i = 0; i < 40; ++i) doc += "  (*** X ***)\n";
  doc += "(*** ENDOF M ***)\n(*** X ***)\n";
  for (int i = 0; i < 100; ++i) doc += "line " + std::to_string(i) + std::string(50, '.') + "\n";
  return doc + "(*** ENDOF X ***)\n";
}

TEST(GenerateRunTest, AFullDiskStopsAndLeavesThePreviousModule) {
  TempDir dir;
  dir.Write("doc.txt", LargeModuleDocument());
  dir.Write("NORK.INI", SettingsFile(Documents({"doc.txt"})));
  dir.Write("NORK_MSG.DAT", kMessages);
  dir.Write("m.out", "previous\n");

  const ProgramResult r = RunEngine(dir, 100'000);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(
      r.out.ends_with("Generating file:  m.out\n"
                      "Error: disk full. NoRK will stop. Take care of more disk space "
                      "next time.\n"))
      << r.out;
  EXPECT_EQ(dir.Read("m.out"), "previous\n");
  // A stop leaves the segment store behind, and nothing else.
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"NORK.INI", "NORK_MSG.DAT",
                                                           "NORK_SEG.TMP", "doc.txt", "m.out"}));

  // Without the limit the same run writes the module.
  const ProgramResult full = RunEngine(dir);
  EXPECT_NE(full.out.find("Number of generated lines:  4082\n"), std::string::npos) << full.out;
  EXPECT_EQ(fs::file_size(dir.path() / "m.out"), 241'005u);
}

TEST(GenerateRunTest, AFullDiskFoundWhenASmallModuleIsClosedStopsToo) {
  TempDir dir;
  std::string doc = "(*** M # FILE \"m.out\" ***)\n";
  for (int i = 0; i < 40; ++i) doc += "(*** X ***)\n";
  doc += "(*** ENDOF M ***)\n(*** X ***)\n";
  for (int i = 0; i < 5; ++i) doc += std::string(100, 'x') + "\n";
  dir.Write("doc.txt", doc + "(*** ENDOF X ***)\n");
  dir.Write("NORK.INI", SettingsFile(Documents({"doc.txt"})));
  dir.Write("NORK_MSG.DAT", kMessages);
  dir.Write("m.out", "previous\n");

  // The store stays below the limit; the module (about 22 KB) does not, and
  // fits in the write buffer, so its failure shows only at the close.
  const ProgramResult r = RunEngine(dir, 10'000);
  EXPECT_TRUE(r.out.ends_with(
      "Generating file:  m.out\n"
      "Number of open slots in this module: 0\n"
      "Number of generated lines:  282\n" +
      std::string(72, '-') +
      "\n\n"
      "Error: disk full. NoRK will stop. Take care of more disk space next time.\n"))
      << r.out;
  EXPECT_EQ(dir.Read("m.out"), "previous\n");
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"NORK.INI", "NORK_MSG.DAT",
                                                           "NORK_SEG.TMP", "doc.txt", "m.out"}));
}

TEST(GenerateRunTest, AnUnchangedModuleKeepsItsModificationTime) {
  TempDir dir;
  fs::copy(CasesDir() / "walkthrough" / "input", dir.path());
  dir.Write("NORK.INI", SettingsFile(Documents({"doc.txt"})));
  const ProgramResult first = RunEngine(dir);
  const fs::path module = dir.path() / "main.pas";
  ASSERT_TRUE(fs::exists(module)) << first.out;
  fs::last_write_time(module, fs::file_time_type::clock::now() - std::chrono::hours(24));
  const fs::file_time_type old_time = fs::last_write_time(module);  // as the file system keeps it

  const ProgramResult second = RunEngine(dir);
  EXPECT_EQ(MaskTime(second.out), MaskTime(first.out));
  EXPECT_EQ(fs::last_write_time(module), old_time);
  EXPECT_EQ(dir.Read("main.pas"),
            TempDir::ReadFile((CasesDir() / "walkthrough" / "expected" / "main.pas").string()));
}

}  // namespace
}  // namespace nork
