// NORK_MNU's help window in a real terminal (tmux, 80 x 25): F1 on the
// desktop and inside a dialog, Esc, and a program without a help file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace nork::testing {
namespace {

constexpr const char* kStatusLine = "Alt-X Exit  F1 Help  F2 Sources";
constexpr const char* kDesktopTopic = "The NORK Menu";  // title of context 0's topic

std::string ScreenRow(const std::string& screen, int y) {
  std::istringstream lines(screen);
  std::string line;
  for (int i = 0; i <= y && std::getline(lines, line); ++i) {
  }
  return line;
}

class MenuHelp : public ::testing::Test {
 protected:
  TempDir dir;     // the program's current directory: no help file here
  TempDir status;  // its exit status
  std::unique_ptr<TmuxSession> tmux;

  // The program finds the help file beside itself unless started as a copy.
  void Start(const std::string& program = NORK_MNU_PATH) {
    tmux = std::make_unique<TmuxSession>(dir.path().string(), program, status.path().string());
    ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  }
  void Quit() {
    tmux->Keys({"M-x"});
    EXPECT_EQ(tmux->WaitForExit(), 0);
  }
};

TEST_F(MenuHelp, F1OnTheDesktopShowsTheDesktopTopicAndEscClosesIt) {
  Start();
  tmux->Keys({"F1"});
  ASSERT_TRUE(tmux->WaitFor(kDesktopTopic)) << tmux->Screen();
  const std::string screen = tmux->Screen();
  EXPECT_NE(ScreenRow(screen, 2).find(" Help "), std::string::npos) << screen;
  EXPECT_NE(screen.find("Quit"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Back"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Get Help on using the Help function"), std::string::npos) << screen;
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForGone(kDesktopTopic)) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  Quit();
}

TEST_F(MenuHelp, F1InsideTheParametersDialogShowsItsTopic) {
  Start();
  tmux->Keys({"F4"});
  ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"F1"});
  ASSERT_TRUE(tmux->WaitFor("The Parameters dialog")) << tmux->Screen();
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForGone("The Parameters dialog")) << tmux->Screen();
  EXPECT_NE(tmux->Screen().find("PARAMETERS"), std::string::npos);
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();
  Quit();
}

TEST_F(MenuHelp, WithoutAHelpFileF1ShowsTheErrorBox) {
  TempDir bin;  // a copy of the program, with no help file beside it
  const std::string program = bin / "NORK_MNU";
  std::filesystem::copy_file(NORK_MNU_PATH, program);
  Start(program);
  tmux->Keys({"F1"});
  ASSERT_TRUE(tmux->WaitFor("ERROR READING HELPFILE")) << tmux->Screen();
  EXPECT_EQ(tmux->Screen().find(kDesktopTopic), std::string::npos);
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("ERROR READING HELPFILE")) << tmux->Screen();
  Quit();
}

}  // namespace
}  // namespace nork::testing
