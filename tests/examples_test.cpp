// The shipped examples: NORK_2 extracts their modules, and the modules build
// and run with the machine's compilers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::HasCommand;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// Copies an example into a fresh directory and runs the engine there with
// the message file of the build.
ProgramResult ExtractExample(const TempDir& dir, const std::string& example) {
  const fs::path source = fs::path(NORK_EXAMPLES_DIR) / example;
  // The example is copied so that the modules the engine writes land in the temporary directory,
  // not among the shipped files.
  for (const auto& entry : fs::directory_iterator(source)) {
    fs::copy(entry.path(), dir.path() / entry.path().filename());
  }
  ProgramOptions options;
  // The engine runs in the copy, away from its own directory, so NORK_DIR has to point back there.
  options.env = {{"NORK_DIR", fs::path(NORK_2_PATH).parent_path().string()}};
  return RunProgram(NORK_2_PATH, dir.path().string(), options);
}

ProgramResult Shell(const TempDir& dir, const std::string& command) {
  return testing::RunShell(dir.path().string(), command);
}

// A clean run names the module and, on the very next line, reports no open slots; the word
// Diagnostics must not appear in the output.
void ExpectCleanRun(const ProgramResult& r, const std::string& module) {
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.out.find("Generating file:  " + module + "\nNumber of open slots in this module: 0\n"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Diagnostics"), std::string::npos) << r.out;
}

TEST(ExamplesTest, TheCModuleCompilesAndRuns) {
  TempDir dir;
  ExpectCleanRun(ExtractExample(dir, "c"), "fib.c");
  const char* cc = std::getenv("CC");
  // An empty CC counts as unset, since it would leave the command without a program name.
  const std::string compiler = cc != nullptr && *cc != '\0' ? cc : "cc";
  // Both variants must compile without a warning: -Werror turns one into an error, and && carries
  // a failure of the first build into the status.
  const ProgramResult build =
      Shell(dir, compiler + " -std=c99 -Wall -Wextra -Werror -o fib fib.c && " + compiler +
                     " -std=c99 -Wall -Wextra -Werror -DTRACE -o fib_trace fib.c");
  ASSERT_EQ(build.status, 0) << build.err;

  const ProgramResult run = Shell(dir, "./fib");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "fib( 0) = 0\nfib( 1) = 1\nfib( 2) = 1\nfib( 3) = 2\nfib( 4) = 3\n"
            "fib( 5) = 5\nfib( 6) = 8\nfib( 7) = 13\nfib( 8) = 21\nfib( 9) = 34\n");
  // The argument 3 limits the table to fib(0) to fib(2). TRACE adds one line for each on standard
  // error and leaves standard output free of them.
  const ProgramResult traced = Shell(dir, "./fib_trace 3");
  EXPECT_EQ(traced.out, "fib( 0) = 0\nfib( 1) = 1\nfib( 2) = 1\n");
  EXPECT_EQ(traced.err, "fib(0)\nfib(1)\nfib(2)\n");
}

TEST(ExamplesTest, ThePascalModuleCarriesLineNumbersAndRuns) {
  TempDir dir;
  ExpectCleanRun(ExtractExample(dir, "pascal"), "primes.pas");
  const std::string module = dir.Read("primes.pas");
  // This stands before the skip, so the line marker is tested even without a Pascal compiler.
  EXPECT_TRUE(module.starts_with("(** Line: 10   File: primes.txt")) << module;
  if (!HasCommand("fpc")) GTEST_SKIP() << "no Pascal compiler on this machine";
  const ProgramResult build = Shell(dir, "fpc -v0 primes.pas >/dev/null");
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  const ProgramResult run = Shell(dir, "./primes");
  EXPECT_EQ(run.status, 0);
  // The module prints a blank after each prime, the last one included, hence the blank before the
  // line feed.
  EXPECT_EQ(run.out, "2 3 5 7 11 13 17 19 23 29 31 37 41 43 47 53 59 61 67 71 73 79 83 89 97 \n");
}

}  // namespace
}  // namespace nork
