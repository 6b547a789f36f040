// End-to-end runs of NORK_2 in a temporary directory.
#include "tests/support/engine_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::MaskTime;
using testing::ProgramResult;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kVersion =
    "============================ NoRK version 2.1 ==========================";
const std::string kBusyScanning =
    "============================ Busy scanning =============================";
const std::string kEndScanning =
    "============================ End scanning ==============================";
const std::string kNoModule = "No module was written: no main stub (FILE option) was found";

// The engine finds the message file that the build put next to it.
ProgramResult RunEngine(const TempDir& dir) {
  return testing::RunEngineBeside(NORK_2_PATH, dir);
}

// With no NORK.INI in the directory the engine stops with status 2, gives its reason on standard
// output and leaves no segment store behind.
TEST(EngineRunTest, WithoutSettingsFileTheReasonAndTheWayToWriteOne) {
  TempDir dir;
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "The initializationfile could not be read succesfully.\n"
            "  NORK.INI: No such file or directory\n"
            "  run nork init to write one\n");
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

TEST(EngineRunTest, DefaultSettingsPrintBannersAndTimeLine) {
  TempDir dir;
  dir.Write("NORK.INI", SettingsFileText(DefaultSettings()));
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  // The terminal shows no blank line between the scanning banners and one after the second; the
  // report file has it the other way round. The time is compared literally, so the run must report
  // 0.00 seconds.
  EXPECT_EQ(r.out, "\n" + kVersion + "\n\n" + kBusyScanning + "\n" + kEndScanning + "\n\n" +
                       kNoModule + "\nUsed (CPU) time :0.00 Sec.\nSee you next time !\n");
  EXPECT_FALSE(dir.Exists("NORK.RPT"));
}

TEST(EngineRunTest, ANormalRunErasesTheSegmentStoreLeftByAnEarlierStop) {
  TempDir dir;
  dir.Write("NORK.INI", SettingsFileText(DefaultSettings()));
  // These 280 bytes were not written by the engine; the run must neither stop over them nor leave
  // the file behind.
  dir.Write("NORK_SEG.TMP", std::string(280, 'x'));
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

TEST(EngineRunTest, ACorruptSettingsFileIsNamedAndTheDefaultsAreUsed) {
  TempDir dir;
  dir.Write("NORK.INI", "garbage\n");
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  const std::string rejected =
      "Settings file NORK.INI rejected (the option marker equals the command character); the "
      "default settings are used.\n";
  // The rejection ends with its own line feed, so the added one is the blank line before the
  // version banner, and the extra 1 in the length counts it.
  EXPECT_EQ(r.out.substr(0, rejected.size() + kVersion.size() + 1), rejected + "\n" + kVersion);
}

TEST(EngineRunTest, ReportFileHoldsTheBannersInItsOwnOrder) {
  // Each destination gets its own directory, so a report left by FILE cannot pass for the one BOTH
  // should write.
  for (const char* destination : {"FILE", "BOTH"}) {
    TempDir dir;
    SETTINGS s = DefaultSettings();
    s.DESTINATION = MakeText(destination);
    dir.Write("NORK.INI", SettingsFileText(s));
    const ProgramResult r = RunEngine(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(MaskTime(dir.Read("NORK.RPT")),
              "\n" + kVersion + "\n\n" + kBusyScanning + "\n\n" + kEndScanning + "\n" + kNoModule +
                  "\nUsed (CPU) time :#### Sec.\nSee you next time !\n")
        << destination;
  }
}

TEST(EngineRunTest, NoReportFileForTerminalNoneOrABlankName) {
  struct Case {
    const char* destination;
    const char* report;
  };
  // Two cases name a report file but choose a destination that writes none; the third asks for a
  // file with a blank name.
  for (const Case c : {Case{"TERMINAL", "NORK.RPT"}, Case{"NONE", "NORK.RPT"}, Case{"FILE", ""}}) {
    TempDir dir;
    SETTINGS s = DefaultSettings();
    s.DESTINATION = MakeText(c.destination);
    s.REPORT_FILE = MakeFileSpec(c.report);
    dir.Write("NORK.INI", SettingsFileText(s));
    const ProgramResult r = RunEngine(dir);
    // A line feed followed by the first = of the version banner shows that no message came before
    // it, and that even NONE keeps the banner on the terminal.
    EXPECT_EQ(r.out.substr(0, 2), "\n=") << c.destination;
    EXPECT_FALSE(dir.Exists("NORK.RPT")) << c.destination;
  }
}

TEST(EngineRunTest, AnUncreatableReportFileGivesThreeLinesAndTheRunGoesOn) {
  TempDir dir;
  SETTINGS s = DefaultSettings();
  s.DESTINATION = MakeText("BOTH");
  s.REPORT_FILE = MakeFileSpec("missing/dir/R.RPT");
  dir.Write("NORK.INI", SettingsFileText(s));
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  std::string message = "CANNOT CREATE FILE missing/dir/R.RPT";
  // The message is padded with blanks to 132 characters; the second line and the line feeds add
  // 34, which gives the 166 compared.
  message.resize(132, ' ');
  EXPECT_EQ(r.out.substr(0, 166), message + "\nContinue without report file...\n\n");
  EXPECT_NE(r.out.find("See you next time !"), std::string::npos);
}

TEST(EngineRunTest, AReportFileThatCannotBeWrittenEndsWithStatusTwo) {
  TempDir dir;
  SETTINGS s = DefaultSettings();
  s.DESTINATION = MakeText("FILE");
  // On Linux /dev/full opens normally but refuses data as a full disk would, so the failure comes
  // after opening and, unlike a failed creation, ends the run.
  s.REPORT_FILE = MakeFileSpec("/dev/full");
  dir.Write("NORK.INI", SettingsFileText(s));
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("NORK_2: "), std::string::npos);
}

}  // namespace
}  // namespace nork
