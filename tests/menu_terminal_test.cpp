// NORK_MNU on bad terminals: none at all, one it cannot drive, one smaller
// than 80 x 25, and one resized while a dialog is open. It never hangs or
// crashes, and it never ends with status 1, which would make nork run
// the engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace nork::testing {
namespace {

constexpr const char* kStatusLine = "Alt-X Exit";

size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

bool DirectoryEmpty(const TempDir& dir) {
  return std::filesystem::directory_iterator(dir.path()) == std::filesystem::directory_iterator();
}

// Standard input from /dev/null and output to a file, as in a script or a
// cron job.
TEST(MenuTerminal, WithoutATerminalOneLineAndStatusTwo) {
  for (const auto& [name, term] : std::vector<std::pair<std::string, std::string>>{
           {"a known terminal type", "xterm-256color"}, {"TERM unset", ""}}) {
    SCOPED_TRACE(name);
    TempDir dir;
    ProgramOptions options;
    if (term.empty()) {
      options.unset_env = {"TERM"};
    } else {
      options.env = {{"TERM", term}};
    }
    const ProgramResult r = RunProgram(NORK_MNU_PATH, dir.path().string(), options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    EXPECT_TRUE(r.err.starts_with("NORK_MNU: ")) << r.err;
    EXPECT_TRUE(DirectoryEmpty(dir));
  }
}

// The terminal goes away under the running menu without a hangup signal (its
// pseudo-terminal is not the menu's controlling terminal): the menu ends with
// status 2 instead of spinning on a dead input.
TEST(MenuTerminal, AClosedInputEndsTheMenuWithStatusTwo) {
  TempDir dir;
  int master = -1;
  int slave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    const int err = open("/dev/null", O_WRONLY);
    dup2(err, 2);
    close(master);
    setenv("TERM", "xterm-256color", 1);
    execl(NORK_MNU_PATH, NORK_MNU_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  // Wait until the menu has drawn something, then take its terminal away.
  pollfd ready{master, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10'000), 1);
  char drawn[4096];
  ASSERT_GT(read(master, drawn, sizeof drawn), 0);
  close(master);

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the menu kept running on a closed terminal";
    }
    usleep(10'000);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(DirectoryEmpty(dir));
}

TEST(MenuTerminal, ATerminalTypeWithoutDescriptionEndsWithStatusTwo) {
  TempDir dir;
  TempDir status;
  // The terminal library keeps a block from the failed start, which the leak
  // check of the sanitizer build would report as the program's own.
  TmuxSession tmux(dir.path().string(),
                   std::string("TERM=nork-no-such-terminal ASAN_OPTIONS=detect_leaks=0 ") +
                       NORK_MNU_PATH + " 2>err",
                   status.path().string());
  // The program ends at once, and the tmux server with it: only the exit
  // status tells.
  EXPECT_EQ(tmux.WaitForExit(), 2);
  EXPECT_EQ(LineCount(TempDir::ReadFile(dir / "err")), 1u);
}

// The layouts assume 80 x 25: a smaller screen shows one line asking for a
// larger one and ignores the keys; once it is large enough, the menu and an
// open dialog are back as they were, edits included.
TEST(MenuTerminal, SmallerThan80x25AsksForALargerScreen) {
  const std::string ask = "Please enlarge the screen to at least 80x25";
  TempDir dir;
  TempDir status;
  TmuxSession tmux(dir.path().string(), NORK_MNU_PATH, status.path().string(), 60, 20);
  ASSERT_TRUE(tmux.WaitFor(ask)) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find(kStatusLine), std::string::npos);
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor(kStatusLine)) << tmux.Screen();
  tmux.Keys({"F2"});
  ASSERT_TRUE(tmux.WaitFor("Select source files")) << tmux.Screen();
  tmux.Keys({"M-s"});
  tmux.Type("doc.txt");
  ASSERT_TRUE(tmux.WaitFor("doc.txt")) << tmux.Screen();
  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitFor(ask)) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Select source files"), std::string::npos) << tmux.Screen();
  // Ignored while the screen is too small. (Not a lone Escape: the program
  // waits for the rest of a sequence after it, and on a busy machine that wait
  // can outlast the resize below.)
  tmux.Keys({"Enter"});
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Select source files")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("doc.txt"), std::string::npos) << tmux.Screen();
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitForGone("Select source files")) << tmux.Screen();
  tmux.Keys({"M-x"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

// In a UTF-8 locale an active dialog has a double frame and its scroll bars
// show arrows, a thumb and a shaded track; other locales keep the terminal's
// line-drawing set.
TEST(MenuTerminal, AUtf8LocaleDrawsBoxAndBlockCharacters) {
  for (const std::string locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    TempDir dir;
    TempDir status;
    TmuxSession tmux(dir.path().string(), "LC_ALL=" + locale + " " + NORK_MNU_PATH,
                     status.path().string());
    ASSERT_TRUE(tmux.WaitFor(kStatusLine)) << tmux.Screen();
    tmux.Keys({"F2"});
    ASSERT_TRUE(tmux.WaitFor("Select source files")) << tmux.Screen();
    const bool utf8 = locale != "C";
    for (const char* glyph : {"\u2554\u2550", "\u2551", "\u25B2", "\u25BC", "\u2588", "\u2591"})
      EXPECT_EQ(tmux.WaitFor(glyph, utf8 ? 10000 : 0), utf8) << glyph << "\n" << tmux.Screen();
    tmux.Keys({"Escape"});
    ASSERT_TRUE(tmux.WaitForGone("Select source files")) << tmux.Screen();
    tmux.Keys({"M-x"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST(MenuTerminal, ResizeWhileADialogIsOpen) {
  TempDir dir;
  TempDir status;
  TmuxSession tmux(dir.path().string(), NORK_MNU_PATH, status.path().string());
  ASSERT_TRUE(tmux.WaitFor(kStatusLine)) << tmux.Screen();
  tmux.Keys({"F4"});
  ASSERT_TRUE(tmux.WaitFor("PARAMETERS")) << tmux.Screen();
  // At 30 x 8 the screen only asks for a larger one; the dialog is back on
  // the larger screens.
  tmux.Resize(30, 8);
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{120, 40}, {80, 25}}) {
    tmux.Resize(width, height);
    ASSERT_TRUE(tmux.WaitFor("PARAMETERS")) << width << "x" << height << "\n" << tmux.Screen();
  }
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitForGone("PARAMETERS")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor(kStatusLine)) << tmux.Screen();
  tmux.Keys({"M-x"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

// A crash signal in the middle of a run: the terminal is given back in its
// normal mode (line editing on again) before the program dies, so the shell
// that started it goes on working.
TEST(MenuTerminal, ACrashSignalRestoresTheTerminal) {
  TempDir dir;
  TempDir status;
  const std::string command =
      "sh -c 'echo $$ > menu.pid; exec \"" + std::string(NORK_MNU_PATH) + "\"'; stty -a > tty.txt";
  TmuxSession tmux(dir.path().string(), command, status.path().string());
  ASSERT_TRUE(tmux.WaitFor(kStatusLine)) << tmux.Screen();
  const pid_t menu = static_cast<pid_t>(std::stol(dir.Read("menu.pid")));
  ASSERT_EQ(kill(menu, SIGSEGV), 0);
  EXPECT_EQ(tmux.WaitForExit(), 0);
  const std::string modes = dir.Read("tty.txt");
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
}

}  // namespace
}  // namespace nork::testing
