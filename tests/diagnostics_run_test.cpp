// End-to-end runs of NORK_2 about the message file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "tests/support/run_program.h"
#include "tests/support/engine_run.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kMissing =
    "Error message file (logical name: NORK_MSG) not found.\n"
    "NoRK will continue without diagnostics\n"
    "\n";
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
  options.env = {{"NORK_DIR", dir / "nowhere"}};
  const ProgramResult r = RunWith(dir, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with(kMissing + kVersionStart)) << r.out;
  EXPECT_TRUE(dir.Read("NORK.RPT").starts_with(kVersionStart));
}

TEST(DiagnosticsRunTest, TheShippedMessageFileIsFoundThroughNorkDir) {
  TempDir dir;
  PrepareRun(dir);
  ProgramOptions options;
  options.env = {{"NORK_DIR", std::filesystem::path(NORK_2_PATH).parent_path().string()}};
  const ProgramResult r = RunWith(dir, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with(kVersionStart)) << r.out;
}

TEST(DiagnosticsRunTest, WithoutNorkDirTheFileIsLookedForInTheRoot) {
  if (std::filesystem::exists("/NORK_MSG.DAT")) GTEST_SKIP() << "/NORK_MSG.DAT exists here";
  TempDir dir;
  PrepareRun(dir);
  ProgramOptions options;
  options.unset_env = {"NORK_DIR"};
  const ProgramResult r = RunWith(dir, options);
  EXPECT_TRUE(r.out.starts_with(kMissing + kVersionStart)) << r.out;
}

}  // namespace
}  // namespace nork
