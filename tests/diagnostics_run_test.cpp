// End-to-end runs of NORK_2 about the message file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SettingsFileText;
using testing::TempDir;

// Tests compare this as an exact prefix of standard output, so the closing blank line counts too.
const std::string kMissing =
    "Error message file (logical name: NORK_MSG) not found.\n"
    "NoRK will continue without diagnostics\n"
    "\n";
// Begins with its own newline, so after kMissing two empty lines come before the banner. It stops
// after the version number, which leaves the rest of that line unchecked.
const std::string kVersionStart = "\n============================ NoRK version 2.1 ";

// A run directory with default settings, reporting to terminal and file.
void PrepareRun(const TempDir& dir) {
  SETTINGS s = DefaultSettings();
  s.DESTINATION = MakeText("BOTH");
  dir.Write("NORK.INI", SettingsFileText(s));
}

ProgramResult RunWith(const TempDir& dir, const ProgramOptions& options) {
  return RunProgram(NORK_2_PATH, dir.path().string(), options);
}

TEST(DiagnosticsRunTest, MissingMessageFileIsToldOnTheTerminalOnlyAtStart) {
  TempDir dir;
  PrepareRun(dir);
  ProgramOptions options;
  // Nothing here creates "nowhere", so NORK_DIR names a directory without a message file.
  options.env = {{"NORK_DIR", dir / "nowhere"}};
  const ProgramResult r = RunWith(dir, options);
  // A missing message file does not fail the run.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with(kMissing + kVersionStart)) << r.out;
  // The report has to open with the banner itself; the notice at its head would break this match.
  EXPECT_TRUE(dir.Read("NORK.RPT").starts_with(kVersionStart));
}

TEST(DiagnosticsRunTest, TheShippedMessageFileIsFoundThroughNorkDir) {
  TempDir dir;
  PrepareRun(dir);
  ProgramOptions options;
  // Relies on the build placing NORK_MSG.DAT in the same directory as the engine.
  options.env = {{"NORK_DIR", std::filesystem::path(NORK_2_PATH).parent_path().string()}};
  const ProgramResult r = RunWith(dir, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with(kVersionStart)) << r.out;
}

// Without NORK_DIR the engine takes the message file beside itself, then the
// one of an installation (../share/nork), then /NORK_MSG.DAT.
TEST(DiagnosticsRunTest, WithoutNorkDirTheFileIsLookedForBesideTheProgram) {
  // This last fallback is an absolute path outside the temporary directories, so if it exists the
  // third case could not come out as not found.
  if (std::filesystem::exists("/NORK_MSG.DAT")) GTEST_SKIP() << "/NORK_MSG.DAT exists here";
  const std::string messages = TempDir::ReadFile(
      (std::filesystem::path(NORK_2_PATH).parent_path() / "NORK_MSG.DAT").string());
  struct Case {
    const char* program;   // where the engine is copied to
    const char* messages;  // where the message file is put, "" for nowhere
    bool found;
  };
  const Case cases[] = {{"bin/NORK_2", "bin/NORK_MSG.DAT", true},
                        {"bin/NORK_2", "share/nork/NORK_MSG.DAT", true},
                        {"bin/NORK_2", "", false}};
  for (const Case& c : cases) {
    TempDir install;
    TempDir dir;
    PrepareRun(dir);
    dir.Write("doc", "(*** ENDOF ***)\n");
    // copy_file creates no directories and by default refuses an existing target, so a placeholder
    // is written first and overwrite_existing lets the engine replace it.
    install.Write(c.program, "");
    std::filesystem::copy_file(NORK_2_PATH, install / c.program,
                               std::filesystem::copy_options::overwrite_existing);
    if (*c.messages != '\0') install.Write(c.messages, messages);
    ProgramOptions options;
    // A NORK_DIR inherited from the caller's environment would otherwise steer the search.
    options.unset_env = {"NORK_DIR"};
    const ProgramResult r = RunProgram(install / c.program, dir.path().string(), options);
    // Checks both directions: the notice must appear when found is false and must not when it is
    // true.
    EXPECT_EQ(r.out.starts_with(kMissing), !c.found) << c.messages << "\n" << r.out;
  }
}

}  // namespace
}  // namespace nork
