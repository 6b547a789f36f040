// Whole runs in which one file call fails, made to fail through the file
// access seam: what the run says, its status, and that the old module stays
// whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_driver.h"
#include "settings/file_access.h"
#include "settings/settings.h"
#include "tests/support/failing_file_io.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileIo;
using testing::TempDir;
using Call = FailingFileIo::Call;

constexpr std::string_view kDocument =
    "(*** M # FILE \"m.out\" # COMMENT OFF ***)\n"
    "new\n"
    "(*** ENDOF M ***)\n";
constexpr std::string_view kOldModule = "old\n";

// A directory with the settings file, the document and an old module m.out,
// made the current directory; the message file is the shipped one.
class FileFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    if (const char* value = std::getenv("NORK_DIR")) saved_nork_dir_ = value;
    setenv("NORK_DIR", NORK_DATA_DIR, 1);
    SETTINGS s = DefaultSettings();
    s.INPUT_COUNT = 1;
    s.INPUT_FILES[0] = MakeFileSpec("doc.txt");
    TextWriter f;
    ASSERT_EQ(f.OpenWrite(dir_ / "NORK.INI"), 0);
    WRITE_SETTINGS(f, s);
    ASSERT_EQ(f.Close(), 0);
    dir_.Write("doc.txt", kDocument);
    dir_.Write("m.out", kOldModule);
    fs::current_path(dir_.path());
    SetTerminal(&terminal_);
  }
  void TearDown() override {
    SetTerminal(nullptr);
    fs::current_path(old_dir_);
    if (saved_nork_dir_) {
      setenv("NORK_DIR", saved_nork_dir_->c_str(), 1);
    } else {
      unsetenv("NORK_DIR");
    }
  }

  // The run's status; its standard error goes to stderr_.
  int Run() {
    ::testing::internal::CaptureStderr();
    const int status = RunToStatus(EngineOptions{});
    stderr_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  // The module temporaries left in the run's directory.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".nork-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  TempDir dir_;
  std::ostringstream terminal_;
  std::string stderr_;

 private:
  fs::path old_dir_;
  std::optional<std::string> saved_nork_dir_;
};

TEST_F(FileFaultTest, AFailedCallEndsTheRunAsItsKindSaysAndKeepsTheOldModule) {
  const std::string not_written =
      "Module file m.out could not be written completely; an earlier file of that name is kept.";
  struct Case {
    const char* what;
    Call call;
    const char* name_part;
    int error;
    int status;
    std::string terminal_holds;  // a line the terminal shows
    std::string stderr_text;
  };
  const Case cases[] = {
      // Each module is written to a temporary beside it, which is renamed
      // over the old one: a failed rename leaves the old module.
      {"rename", Call::kRename, "m.out", EXDEV, 0, not_written, ""},
      {"close", Call::kClose, ".m.out.nork-", ENOSPC, 0, not_written, ""},
      {"write", Call::kWrite, ".m.out.nork-", ENOSPC, 2, std::string(kDiskFullLine), ""},
      {"read", Call::kRead, "doc.txt", EIO, 2, "Busy scanning",
       "NORK_2: cannot read doc.txt: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    terminal_.str("");
    dir_.Write("m.out", kOldModule);
    FailingFileIo failing(c.call, c.name_part, c.error);
    EXPECT_EQ(Run(), c.status);
    EXPECT_GE(failing.Seen(), 1);
    EXPECT_NE(terminal_.str().find(c.terminal_holds), std::string::npos) << terminal_.str();
    EXPECT_EQ(stderr_, c.stderr_text);
    EXPECT_EQ(dir_.Read("m.out"), kOldModule);
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  }
}

// Modules are renamed into place without waiting for the disk.
TEST_F(FileFaultTest, ModulesAreNotSynced) {
  FailingFileIo failing(Call::kFsync, "m.out", EIO);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(failing.Seen(), 0);
  EXPECT_EQ(dir_.Read("m.out"), "new\n");
}

}  // namespace
}  // namespace nork
