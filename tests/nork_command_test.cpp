// The nork command: its usage, version and errors, runs of the engine from
// the build tree and from an installed tree, and the menu followed by the
// engine in a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace nork::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBuild = NORK_BUILD_PATH;
const std::string kSource = NORK_SOURCE_PATH;
const std::string kNork = kBuild + "/nork";

// A faulty command line: the option marker is followed by an unknown word.
constexpr const char* kFaultyLine = "/*** Unused # BOLD ***/\n";

ProgramResult Nork(const std::string& nork, const std::string& directory,
                   std::vector<std::string> args, ProgramOptions options = {}) {
  options.args = std::move(args);
  if (options.env.empty()) options.unset_env.push_back("NORK_DIR");
  return RunProgram(nork, directory, options);
}

// The C example in dir, with one more stub whose command line is faulty.
// The C example's own files, without what an earlier run there may have left.
void CopyCExample(const TempDir& dir) {
  for (const char* name : {"NORK.INI", "fibonacci.txt"})
    fs::copy(fs::path(kSource) / "examples/c" / name, dir.path() / name);
}

void CopyCExampleWithAFault(const TempDir& dir) {
  CopyCExample(dir);
  dir.Write("fibonacci.txt", dir.Read("fibonacci.txt") + "\n" + kFaultyLine + "/*** ENDOF ***/\n");
}

void ExpectRunWithDiagnostic(const ProgramResult& r, const TempDir& dir) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Generating file:  fib.c\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string("Source lines:\n\n") + kFaultyLine +
                       "\nUnknown option \"BOLD\" ignored;"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Diagnostics TOTAL of: 1 error or warning detected."), std::string::npos);
  EXPECT_TRUE(dir.Exists("fib.c"));
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

TEST(NorkCommand, HelpVersionAndUsageErrors) {
  TempDir dir;
  const ProgramResult help = Nork(kNork, dir.path().string(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: nork [menu [SETTINGS]]\n")) << help.out;
  EXPECT_EQ(Nork(kNork, dir.path().string(), {"-h"}).out, help.out);

  const ProgramResult version = Nork(kNork, dir.path().string(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "nork 2.1\n");

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  for (const Case& c : {Case{{"extract"}, "nork: unknown command 'extract'\n"},
                        Case{{"run", "NORK.INI"}, "nork: 'run' takes no arguments\n"},
                        Case{{"menu", "A.INI", "B.INI"}, "nork: too many arguments\n"}}) {
    const ProgramResult r = Nork(kNork, dir.path().string(), c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_TRUE(r.err.starts_with(c.error + "Usage: nork")) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(NorkCommand, RunFindsTheMessageFileAndKeepsTheUsersNorkDir) {
  TempDir dir;
  CopyCExampleWithAFault(dir);
  ExpectRunWithDiagnostic(Nork(kNork, dir.path().string(), {"run"}), dir);

  // A NORK_DIR of the user's own wins over the message file of the build.
  TempDir messages;
  messages.Write("NORK_MSG.DAT", "07SCAN_OPTIONS (3.1.2)b: my own text for @.%\n");
  ProgramOptions options;
  options.env = {{"NORK_DIR", messages.path().string()}};
  const ProgramResult r = Nork(kNork, dir.path().string(), {"run"}, options);
  EXPECT_NE(r.out.find("my own text for BOLD."), std::string::npos) << r.out;
}

TEST(NorkCommand, RunWithoutSettingsFileShowsTheEnginesLine) {
  TempDir dir;
  const ProgramResult r = Nork(kNork, dir.path().string(), {"run"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "The initializationfile could not be read succesfully.\n"
            "  NORK.INI: No such file or directory\n");
}

TEST(NorkCommand, MissingProgramIsAUsageError) {
  TempDir bin;
  fs::copy(kNork, bin / "nork");
  const ProgramResult r = Nork(bin / "nork", bin.path().string(), {"run"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "nork: " + bin.path().string() + "/NORK_2 not found\n");
}

// cmake --install into a temporary prefix; the installed nork then runs from
// another directory, also through a symbolic link, with the installed message file.
TEST(NorkInstall, InstalledTreeRunsAnExample) {
  TempDir prefix;
  ProgramOptions install;
  install.args = {"--install", kBuild, "--prefix", prefix.path().string()};
  const ProgramResult installed = RunProgram(CMAKE_COMMAND_PATH, kBuild, install);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  for (const char* file : {"bin/NORK_2", "bin/NORK_MNU", "bin/nork", "share/nork/NORK_MSG.DAT",
                           "share/nork/NORKHELP.HLP", "share/man/man1/nork.1"}) {
    EXPECT_TRUE(prefix.Exists(file)) << file;
  }
  for (const char* program : {"bin/NORK_2", "bin/NORK_MNU", "bin/nork"}) {
    EXPECT_NE(fs::status(prefix / program).permissions() & fs::perms::owner_exec, fs::perms::none)
        << program;
  }
  EXPECT_EQ(TempDir::ReadFile(prefix / "share/nork/NORK_MSG.DAT"),
            TempDir::ReadFile(kSource + "/data/NORK_MSG.DAT"));

  TempDir work;
  CopyCExampleWithAFault(work);
  ExpectRunWithDiagnostic(Nork(prefix / "bin/nork", work.path().string(), {"run"}), work);

  TempDir links;
  fs::create_symlink(prefix / "bin/nork", links / "nork");
  fs::remove(work / "fib.c");
  ExpectRunWithDiagnostic(Nork(links / "nork", work.path().string(), {"run"}), work);
}

TEST(NorkInstall, ManualPageFormatsWithoutWarnings) {
  TempDir dir;
  ProgramOptions options;
  options.args = {"-c", "command -v groff >/dev/null || exit 77; groff -man -ww -z -Tutf8 '" +
                            kBuild + "/scripts/nork.1' 2>&1"};
  const ProgramResult r = RunProgram("/bin/sh", dir.path().string(), options);
  if (r.status == 77) GTEST_SKIP() << "no groff on this machine";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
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
    CopyCExample(dir);
    TmuxSession tmux(dir.path().string(), "unset NORK_DIR; '" + kNork + "' menu",
                     status.path().string());
    ASSERT_TRUE(tmux.WaitFor("F9 Start Extraction")) << tmux.Screen();
    tmux.Keys({c.key});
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
