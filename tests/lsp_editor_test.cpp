// nork lsp in a real editor: headless Neovim with its built-in language
// client (tests/editor/nvim_lsp.lua) on the C example and on a desk
// calculator of three documents (tests/editor/calc): definitions across
// documents and the jump back, hovers of expansions, and diagnostics while
// typing, without a save. The script writes what came back; the test
// compares it. A server that does not answer makes the script give up after
// 20 s a step, and the editor is ended after 120 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::ProgramOptions;
using testing::TempDir;

// Copies the project's files into a fresh directory, runs the script's
// scenario there and returns what it wrote; the documents stay unchanged.
std::string RunScenario(const fs::path& project, const std::vector<std::string>& files,
                        const std::string& scenario) {
  TempDir dir;
  for (const std::string& file : files) fs::copy(project / file, dir.path() / file);
  ProgramOptions options;
  options.args = {"120",
                  "nvim",
                  "--headless",
                  "--clean",
                  "-n",
                  "-c",
                  std::string("luafile ") + NORK_SOURCE_DIR "/tests/editor/nvim_lsp.lua"};
  options.env = {{"NORK_COMMAND", NORK_PATH},
                 {"NORK_E2E", scenario},
                 {"NORK_DIR", fs::path(NORK_PATH).parent_path().string()},
                 {"HOME", dir.path().string()},
                 {"XDG_STATE_HOME", (dir.path() / "state").string()}};
  const testing::ProgramResult r =
      testing::RunProgram("/usr/bin/timeout", dir.path().string(), options);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& file : files) {
    EXPECT_EQ(dir.Read(file), TempDir::ReadFile((project / file).string())) << file;
  }
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
  return dir.Exists("lsp_e2e.out") ? dir.Read("lsp_e2e.out") : std::string();
}

TEST(LspEditorTest, NeovimJumpsHoversAndShowsDiagnosticsWhileTyping) {
  if (!testing::HasCommand("nvim")) GTEST_SKIP() << "nvim (Debian neovim) is not installed";
  EXPECT_EQ(RunScenario(fs::path(NORK_EXAMPLES_DIR) / "c", {"NORK.INI", "fibonacci.txt"}, "c"),
            "definition fibonacci.txt:70\n"
            "hover static unsigned long fib(int n)\n"
            "diagnostic fibonacci.txt:24 open slot: no stub fills 'Print the table'\n"
            "diagnostic fibonacci.txt:70 stub 'Show the table' is used by no module\n");
}

TEST(LspEditorTest, NeovimOnAProjectOfThreeDocuments) {
  if (!testing::HasCommand("nvim")) GTEST_SKIP() << "nvim (Debian neovim) is not installed";
  EXPECT_EQ(
      RunScenario(fs::path(NORK_SOURCE_DIR) / "tests" / "editor" / "calc",
                  {"NORK.INI", "calc.txt", "lexer.txt", "parser.txt"}, "calc"),
      "definition calc.txt:29 lexer.txt:72 parser.txt:165\n"
      "at lexer.txt:72\n"
      "references calc.txt:11 calc.txt:29 lexer.txt:72 parser.txt:165\n"
      "hover                 fprintf(stderr, \"%*s^ %s\\n\", (int)p.lexer.column, \"\", p.error);\n"
      "definition parser.txt:99\n"
      "definition from 114 parser.txt:99\n"
      "diagnostic parser.txt:110 open slot: no stub fills 'Apply a product'\n"
      "diagnostic parser.txt:116 stub 'Apply a quotient' is used by no module\n");
}

}  // namespace
}  // namespace nork
