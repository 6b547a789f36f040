// Runs of NORK_2 ended by a signal at a random moment. Module files take the
// new bytes whole or keep the old ones (or stay absent), never a mix or a
// cut; the next run is never blocked by what a killed run left and leaves
// nothing temporary; SIGTERM, SIGINT and SIGHUP end a run without leaving a
// temporary file or NORK_SEG.TMP, with the signal's usual status. The runs
// write make rules and a source map too, whose temporaries count as well.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::ProgramOptions;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr int kModules = 48;
constexpr int kLinesPerModule = 60;
constexpr int kKilledRuns = 200;
constexpr int kRunsPerSignal = 30;

std::string ModuleName(int i) {
  return "m" + std::to_string(i) + ".out";
}

// One main stub per module, each with its own code lines.
std::string Document() {
  std::string text = "Many modules.\n\n";
  for (int i = 0; i < kModules; ++i) {
    text += "(*** M" + std::to_string(i) + " # FILE \"" + ModuleName(i) + "\" ***)\n";
    for (int k = 0; k < kLinesPerModule; ++k) {
      text += "  line " + std::to_string(k) + " of module " + std::to_string(i) + ";\n";
    }
    text += "(*** ENDOF ***)\n\n";
  }
  return text;
}

// A directory with the document and its settings, and every module as the
// run before this one left it: a third unchanged, a third with other bytes, a
// third absent.
class KilledRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("doc.txt", Document());
    SETTINGS s = DefaultSettings();
    s.INPUT_COUNT = 1;
    s.INPUT_FILES[0] = MakeFileSpec("doc.txt");
    dir_.Write("NORK.INI", testing::SettingsFileText(s));
    options_.env = {{"NORK_DIR", fs::path(NORK_2_PATH).parent_path().string()}};
    // The modules with other bytes are not the map's: --force has them replaced.
    options_.args = {"--deps", "nork.d", "--map", "--force"};

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(), 0);
    run_time_ = std::chrono::steady_clock::now() - start;
    for (int i = 0; i < kModules; ++i) {
      new_bytes_.push_back(dir_.Read(ModuleName(i)));
      ASSERT_NE(new_bytes_.back(), "");
      switch (i % 3) {
        case 0:
          old_bytes_.push_back(new_bytes_.back());
          break;
        case 1:
          old_bytes_.push_back("the old module " + std::to_string(i) + "\n");
          break;
        default:
          old_bytes_.push_back(std::nullopt);
      }
    }
  }

  int Run() { return testing::RunProgram(NORK_2_PATH, dir_.path().string(), options_).status; }

  void PutOldModules() {
    for (int i = 0; i < kModules; ++i) {
      if (old_bytes_[i]) {
        dir_.Write(ModuleName(i), *old_bytes_[i]);
      } else {
        fs::remove(dir_ / ModuleName(i));
      }
    }
  }

  // Starts a run and sends it `sig` after a random part of a whole run's time.
  int RunEndedBy(int sig) {
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(run_time_).count());
    const pid_t pid = testing::StartProgram(NORK_2_PATH, dir_.path().string(), options_);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random_)));
    kill(pid, sig);
    return testing::WaitProgram(pid);
  }

  // Every module holds its old bytes (or is absent, if it was) or the new ones.
  // The number that hold the new bytes where the old ones differ.
  int CheckModulesWhole() {
    int replaced = 0;
    for (int i = 0; i < kModules; ++i) {
      const std::string name = ModuleName(i);
      const std::optional<std::string> now =
          dir_.Exists(name) ? std::optional(dir_.Read(name)) : std::nullopt;
      const bool is_new = now == new_bytes_[i];
      EXPECT_TRUE(is_new || now == old_bytes_[i])
          << name << " holds neither its old nor its new bytes";
      if (is_new && old_bytes_[i] != new_bytes_[i]) ++replaced;
    }
    return replaced;
  }

  // Names in the directory besides the document, its settings and the modules.
  std::vector<std::string> LeftBehind() const {
    std::set<std::string> known = {"doc.txt", "NORK.INI", "nork.d", ".nork.stamp", "NORK_MAP.JSON"};
    for (int i = 0; i < kModules; ++i) known.insert(ModuleName(i));
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (!known.count(name)) others.push_back(name);
    }
    return others;
  }

  TempDir dir_;
  ProgramOptions options_;
  std::chrono::steady_clock::duration run_time_{};
  std::vector<std::optional<std::string>> old_bytes_;
  std::vector<std::string> new_bytes_;
  std::mt19937 random_{std::random_device{}()};
};

TEST_F(KilledRunTest, AKilledRunLeavesEveryModuleWholeAndTheNextRunCleansUp) {
  int killed = 0;
  int cut_while_generating = 0;
  for (int run = 0; run < kKilledRuns; ++run) {
    SCOPED_TRACE("killed run " + std::to_string(run));
    PutOldModules();
    const int status = RunEndedBy(SIGKILL);
    ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
    if (status != 0) ++killed;
    const int replaced = CheckModulesWhole();
    if (replaced > 0 && replaced < kModules / 3) ++cut_while_generating;

    ASSERT_EQ(Run(), 0) << "the run after a killed one";
    for (int i = 0; i < kModules; ++i) ASSERT_EQ(dir_.Read(ModuleName(i)), new_bytes_[i]);
    ASSERT_EQ(LeftBehind(), std::vector<std::string>{});
  }
  EXPECT_GT(killed, 0);
  EXPECT_GT(cut_while_generating, 0) << "no kill came while modules were written";
  RecordProperty("killed", killed);
  RecordProperty("cut_while_generating", cut_while_generating);
}

TEST_F(KilledRunTest, ATerminationSignalRemovesTheTemporaryFiles) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int ended = 0;
    for (int run = 0; run < kRunsPerSignal; ++run) {
      SCOPED_TRACE("signal " + std::to_string(sig) + ", run " + std::to_string(run));
      PutOldModules();
      const int status = RunEndedBy(sig);
      ASSERT_TRUE(status == 0 || status == 128 + sig) << status;
      if (status != 0) ++ended;
      CheckModulesWhole();
      ASSERT_EQ(LeftBehind(), std::vector<std::string>{});
    }
    EXPECT_GT(ended, 0) << "signal " << sig;
  }
}

}  // namespace
}  // namespace nork
