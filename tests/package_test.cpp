// The Debian package that cpack built (the ctest fixture nork_package): its
// control fields and files, lintian's verdict, and the installed programs run
// from a scratch root. Skipped where the Debian tools are missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSource = NORK_SOURCE_PATH;

// NORK_DIR is unset for each command, so a value in the caller's environment cannot reach the
// programs under test. Inside this namespace, testing:: means nork::testing, which is why the
// gtest names below start with a double colon.
ProgramResult Shell(const std::string& directory, const std::string& command) {
  ProgramOptions options;
  options.unset_env = {"NORK_DIR"};
  return testing::RunShell(directory, command, options);
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an error code, opening a missing directory gives an empty range instead of throwing, so
    // deb_ stays empty and the test is skipped.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(NORK_PACKAGE_DIR, error)) {
      const std::string name = entry.path().filename().string();
      // The underscore is part of the match: nork_2.1_amd64.deb fits, nork-dbgsym_2.1_amd64.deb
      // does not.
      if (name.starts_with("nork_") && name.ends_with(".deb")) deb_ = entry.path().string();
    }
    // A skip in SetUp also keeps the test body from running, so the bodies can rely on deb_ being
    // set.
    if (deb_.empty()) GTEST_SKIP() << "no package: the Debian tools are missing here";
  }

  std::string deb_;
};

TEST_F(PackageTest, HoldsTheProgramsDataManualPagesAndCompletion) {
  const std::string arch = Shell(".", "dpkg --print-architecture").out;
  // The command's output ends in a newline, which substr cuts off: "amd64\n" has 6 characters, 5
  // are kept, and the name is nork_2.1_amd64.deb.
  EXPECT_EQ(fs::path(deb_).filename().string(),
            "nork_2.1_" + arch.substr(0, arch.size() - 1) + ".deb");

  // Asked for several fields, dpkg-deb prints their names too. Depends comes last so that the
  // prefix check below can leave its list open.
  const ProgramResult fields =
      Shell(".", "dpkg-deb --field '" + deb_ + "' Package Version Recommends Suggests Depends");
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_TRUE(
      fields.out.starts_with("Package: nork\nVersion: 2.1\nRecommends: bash-completion\n"
                             "Suggests: graphviz\nDepends: "))
      << fields.out;
  // The libraries of the menu and of nork, found by dpkg-shlibdeps.
  for (const char* library : {"libc6 (>= ", "libstdc++6 (>= ", "libncurses", "libtinfo6 (>= "}) {
    // The version numbers are left open, and "libncurses" has no bound at all, so it matches any
    // package name that goes on from there.
    EXPECT_NE(fields.out.find(library), std::string::npos) << fields.out;
  }

  // Every file with its mode; all of them, and the directories, belong to root.
  const ProgramResult contents = Shell(".", "dpkg-deb --contents '" + deb_ + "'");
  ASSERT_EQ(contents.status, 0) << contents.err;
  std::map<std::string, std::string> files;
  std::istringstream lines(contents.out);
  // Each entry is read as six words, and >> passes over line ends as it does blanks. A path with a
  // blank in it, or a symlink's arrow and target, would shift all later entries.
  for (std::string mode, owner, size, date, time, path;
       lines >> mode >> owner >> size >> date >> time >> path;) {
    EXPECT_EQ(owner, "root/root") << path;
    // Directories are checked here and not stored, so the expected map needs files only.
    if (mode.starts_with('d')) {
      EXPECT_EQ(mode, "drwxr-xr-x") << path;
    } else {
      files[path] = mode;
    }
  }
  const std::string program = "-rwxr-xr-x", data = "-rw-r--r--";
  std::map<std::string, std::string> expected = {
      {"./usr/bin/NORK_2", program},
      {"./usr/bin/NORK_MNU", program},
      {"./usr/bin/nork", program},
      {"./usr/share/nork/NORK_MSG.DAT", data},
      {"./usr/share/nork/NORKHELP.HLP", data},
      {"./usr/share/man/man1/nork.1.gz", data},
      {"./usr/share/man/man1/NORK_2.1.gz", data},
      {"./usr/share/man/man1/NORK_MNU.1.gz", data},
      {"./usr/share/bash-completion/completions/nork", data},
      {"./usr/share/doc/nork/copyright", data},
      {"./usr/share/doc/nork/changelog.gz", data},
      {"./usr/share/doc/nork/README.md", data},
      {"./usr/share/doc/nork/examples/c/NORK.INI", data},
      {"./usr/share/doc/nork/examples/c/fibonacci.txt", data},
      {"./usr/share/doc/nork/examples/make/Makefile", data},
      {"./usr/share/doc/nork/examples/make/NORK.INI", data},
      {"./usr/share/doc/nork/examples/pascal/NORK.INI", data},
      {"./usr/share/doc/nork/examples/pascal/primes.txt", data},
      {"./usr/share/doc/nork/examples/tutorial/NORK.INI", data},
      {"./usr/share/doc/nork/examples/tutorial/greet.txt", data},
  };
  if (NORK_LINTIAN_OVERRIDES) expected["./usr/share/lintian/overrides/nork"] = data;
  // Comparing whole maps makes an extra file fail the test just as a missing one or a wrong mode
  // does. A newly installed file must be added above.
  EXPECT_EQ(files, expected);
}

TEST_F(PackageTest, LintianFindsNoErrors) {
  const ProgramResult found = Shell(".", "command -v lintian");
  if (found.status != 0) GTEST_SKIP() << "no lintian on this machine";
  // A limit of 0 shows every tag, so no error line is held back from the loop below.
  const ProgramResult r = Shell(".", "lintian --tag-display-limit 0 '" + deb_ + "' 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with("E: ")) << line;
  }
}

// The package unpacked into a scratch root: nork init and nork run on the C
// example's document, with the message file found from the installed nork.
TEST_F(PackageTest, InstalledCommandInitsAndRuns) {
  TempDir root;
  // Extracting with -x neither registers the package nor runs its maintainer scripts, so the test
  // needs no root rights.
  const ProgramResult unpacked =
      Shell(".", "dpkg-deb -x '" + deb_ + "' '" + root.path().string() + "'");
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  const std::string nork = root / "usr/bin/nork";

  TempDir work;
  // The added stub carries an option nork does not know. It alone turns the result into 1: the
  // same example without it ends with 0 further down.
  work.Write("fibonacci.txt", TempDir::ReadFile(kSource + "/examples/c/fibonacci.txt") +
                                  "\n/*** Unused # BOLD ***/\n/*** ENDOF ***/\n");
  // The directory holds just the document, so init has to come before run.
  const ProgramResult init =
      Shell(work.path().string(), "'" + nork + "' init --syntax c fibonacci.txt");
  EXPECT_EQ(init.status, 0) << init.err;
  const ProgramResult run = Shell(work.path().string(), "'" + nork + "' run");
  EXPECT_EQ(run.status, 1) << run.err;  // strict: the error diagnostic is a finding
  EXPECT_NE(run.out.find("Generating file:  fib.c\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Unknown option \"BOLD\" ignored;"), std::string::npos) << run.out;
  // The module is written even though the run reported a finding.
  EXPECT_TRUE(work.Exists("fib.c"));

  // The examples the README names run from the installed copy as they are.
  TempDir copy;
  fs::copy(root / "usr/share/doc/nork/examples/c", copy.path());
  const ProgramResult example = Shell(copy.path().string(), "'" + nork + "' run");
  EXPECT_EQ(example.status, 0) << example.out << example.err;
  EXPECT_TRUE(copy.Exists("fib.c"));
  EXPECT_EQ(TempDir::ReadFile(root / "usr/share/doc/nork/README.md"),
            TempDir::ReadFile(kSource + "/README.md"));

  // Bash is named outright because complete is a bash builtin. The && makes a script that fails to
  // load print no completion line.
  const ProgramResult completion =
      Shell(".", "bash -c \". '" + root / "usr/share/bash-completion/completions/nork" +
                     "' && complete -p nork\"");
  EXPECT_EQ(completion.out, "complete -F _nork nork\n") << completion.err;
}

}  // namespace
}  // namespace nork::testing
