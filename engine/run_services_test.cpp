/*
 * Runs the services in a scratch directory and checks which files are left, once after a regular
 * end and once after a stop. Each test keeps RunServices in an inner scope, because its destructor
 * does the work under test. The fixture changes the current directory, since the store is created
 * there.
 */
#include "engine/run_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;

class RunServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_.path());
    SetTerminal(&terminal_);
  }
  // Members are destroyed after this, so the terminal is detached before terminal_ goes and the
  // directory is left before dir_ goes.
  void TearDown() override {
    SetTerminal(nullptr);
    fs::current_path(home_);
  }

  static LINE_RECORD Line(std::string_view text, int32_t id) {
    return LINE_RECORD{MakeText(text), 0, static_cast<int16_t>(text.size()), id, 0};
  }

  fs::path home_;
  testing::TempDir dir_;
  std::ostringstream terminal_;
};

TEST_F(RunServicesTest, ARegularEndErasesTheStore) {
  {
    RunServices services;
    EXPECT_TRUE(dir_.Exists("NORK_SEG.TMP"));
    ST_SEGMENT seg;
    ST_PUT_SEG(Line("code", 1), seg);
  }
  EXPECT_FALSE(dir_.Exists("NORK_SEG.TMP"));
}

// A stop leaves every stored line in NORK_SEG.TMP and the module being
// written as it was before the run.
TEST_F(RunServicesTest, AStopKeepsTheStoredLinesAndTheOldModule) {
  dir_.Write("m.out", "old\n");
  // StopRun unwinds through the scope: the destructor sees one more exception in flight than at
  // construction, and flushes the store instead of erasing it.
  EXPECT_THROW(
      {
        RunServices services;
        ST_SEGMENT seg;
        ST_PUT_SEG(Line("a", 1), seg);
        ST_PUT_LN(Line("b", 2), seg);
        ASSERT_EQ(FT_OPEN_MODULE(MakeFileSpec("m.out")), 0);
        FT_PUT_LN(Line("new", 1), 0, kTargetModule);
        STOP_RUN();
      },
      StopRun);
  EXPECT_EQ(fs::file_size(dir_ / "NORK_SEG.TMP"), 3 * kRecordSize);
  EXPECT_EQ(dir_.Read("m.out"), "old\n");
  // The two files are NORK_SEG.TMP and m.out.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 2) << "no temporary module file is left";
}

}  // namespace
}  // namespace nork
