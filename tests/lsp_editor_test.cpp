// nork lsp in a real editor: headless Neovim with its built-in language
// client opens the C example (tests/editor/nvim_lsp.lua), asks for the
// definition of a slot and the hover of another, then types a new name into
// a stub's command line and waits for the diagnostics, without a save. The
// script writes what came back; this test compares it. A server that does not
// answer makes the script give up after 20 s a step, and the editor is ended
// after 120 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::ProgramOptions;
using testing::TempDir;

TEST(LspEditorTest, NeovimJumpsHoversAndShowsDiagnosticsWhileTyping) {
  if (!testing::HasCommand("nvim")) GTEST_SKIP() << "nvim (Debian neovim) is not installed";
  TempDir dir;
  for (const char* file : {"NORK.INI", "fibonacci.txt"}) {
    fs::copy(fs::path(NORK_EXAMPLES_DIR) / "c" / file, dir.path() / file);
  }
  ProgramOptions options;
  options.args = {"120",
                  "nvim",
                  "--headless",
                  "--clean",
                  "-n",
                  "-c",
                  std::string("luafile ") + NORK_SOURCE_DIR "/tests/editor/nvim_lsp.lua"};
  options.env = {{"NORK_TOOL", NORK_TOOL_PATH},
                 {"NORK_DIR", fs::path(NORK_TOOL_PATH).parent_path().string()},
                 {"HOME", dir.path().string()},
                 {"XDG_STATE_HOME", (dir.path() / "state").string()}};
  const testing::ProgramResult r =
      testing::RunProgram("/usr/bin/timeout", dir.path().string(), options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("lsp_e2e.out"),
            "definition fibonacci.txt:70\n"
            "hover static unsigned long fib(int n)\n"
            "diagnostic 24 open slot: no stub fills 'Print the table'\n"
            "diagnostic 70 stub 'Show the table' is used by no module\n");
  EXPECT_EQ(dir.Read("fibonacci.txt"),
            TempDir::ReadFile((fs::path(NORK_EXAMPLES_DIR) / "c" / "fibonacci.txt").string()));
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

}  // namespace
}  // namespace nork
