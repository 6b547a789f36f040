/*
 * Tests the search for a help file and for the program's directory on small trees of files built
 * in a temporary directory.
 */
#include "ui/help/help_locate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace nork {
namespace {

// Runs a test body in a directory and returns to where it was.
class InDirectory {
 public:
  // The old directory is saved in the initializer, before the body changes it.
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(HelpLocateTest, CurrentDirectoryThenProgramDirectoryThenShareNork) {
  const testing::TempDir dir;
  dir.Write("work/x", "");
  dir.Write("prefix/bin/NORK_MNU", "");
  const std::string bin = dir / "prefix/bin";
  // Declared after dir and so destroyed before it: the process has left the temporary directory by
  // the time that object goes away.
  const InDirectory in(dir / "work");

  // Each step adds the file in a place searched earlier than the last one, so every new result
  // also shows that it takes precedence over those already there.
  EXPECT_EQ(LocateHelpFile("NORKHELP.HLP", bin), "");
  dir.Write("prefix/share/nork/NORKHELP.HLP", "x");
  EXPECT_EQ(LocateHelpFile("NORKHELP.HLP", bin), bin + "/../share/nork/NORKHELP.HLP");
  dir.Write("prefix/bin/NORKHELP.HLP", "x");
  EXPECT_EQ(LocateHelpFile("NORKHELP.HLP", bin), bin + "/NORKHELP.HLP");
  dir.Write("work/NORKHELP.HLP", "x");
  EXPECT_EQ(LocateHelpFile("NORKHELP.HLP", bin), "NORKHELP.HLP");
  EXPECT_EQ(LocateHelpFile("NORKHELP.HLP", ""), "NORKHELP.HLP");
  // A directory of that name is not a help file.
  EXPECT_EQ(LocateHelpFile("work", dir.path().string()), "");
}

TEST(HelpLocateTest, ProgramDirectoryFromItsPathOrAlongPath) {
  const testing::TempDir dir;
  dir.Write("a/NORK_MNU", "");  // not executable: passed over
  dir.Write("b/NORK_MNU", "");
  chmod((dir / "b/NORK_MNU").c_str(), 0755);
  const std::string path_list = dir / "a" + ":" + dir / "b";
  // A path with a slash is only cut at its last one; the file need not exist.
  EXPECT_EQ(ProgramDirectory("/opt/nork/bin/NORK_MNU", "NORK_MNU", path_list), "/opt/nork/bin");
  EXPECT_EQ(ProgramDirectory("./NORK_MNU", "NORK_MNU", path_list), ".");
  EXPECT_EQ(ProgramDirectory("NORK_MNU", "NORK_MNU", path_list), dir / "b");
  EXPECT_EQ(ProgramDirectory("NORK_MNU", "NORK_MNU", dir / "a"), "");
}

}  // namespace
}  // namespace nork
