#include "tool/settings_edit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/failing_file_io.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::FailingFileIo;
using testing::TempDir;
using Call = FailingFileIo::Call;

// A failure on the way, the sync included, leaves the old settings file
// whole, says so, and leaves no temporary behind.
TEST(SettingsEditTest, AFailureOnTheWayLeavesTheOldSettingsFile) {
  struct Case {
    const char* what;
    Call call;
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {"sync", Call::kFsync, EIO, "Input/output error"},
      {"rename", Call::kRename, EXDEV, "Invalid cross-device link"},
      {"write", Call::kWrite, ENOSPC, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("NORK.INI", "old settings\n");
    FailingFileIo failing(c.call, "NORK.INI", c.error);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSettingsFileWhole(dir / "NORK.INI", DefaultSettings(), "nork init"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "nork init: CANNOT WRITE FILE " + (dir / "NORK.INI") + " (" + c.reason + ")\n");
    EXPECT_EQ(failing.Seen(), 1);
    EXPECT_EQ(dir.Read("NORK.INI"), "old settings\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// The new file reaches the disk before it takes the old one's place: one
// sync, of the settings file's temporary.
TEST(SettingsEditTest, TheSettingsFileIsSyncedOnce) {
  TempDir dir;
  dir.Write("NORK.INI", "old settings\n");
  FailingFileIo counting(Call::kFsync, "NORK.INI", EIO, 2);
  EXPECT_TRUE(WriteSettingsFileWhole(dir / "NORK.INI", DefaultSettings(), "nork set"));
  EXPECT_EQ(counting.Seen(), 1);
  EXPECT_NE(dir.Read("NORK.INI"), "old settings\n");
}

}  // namespace
}  // namespace nork
