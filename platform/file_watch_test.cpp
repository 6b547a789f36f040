#include "platform/file_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nork::platform {
namespace {

namespace fs = std::filesystem;

// A temporary directory that is the current one while the test runs, with a
// document in it and one in a subdirectory.
class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nork-watch-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory("sub");
    Write("a.txt", "a\n");
    Write("sub/b.txt", "b\n");
    ASSERT_TRUE(watch_.Ready()) << watch_.Error();
    EXPECT_TRUE(watch_.Watch({"a.txt", "sub/b.txt"}).empty());
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }

  FileWatch watch_;
  fs::path dir_;
  fs::path previous_;
};

using Files = std::vector<std::string>;

// Each edit, then the files one wait reports: other names in the watched
// directories pass unseen, a burst is one answer with each file once.
TEST_F(FileWatchTest, EditsOfTheWatchedFilesAreSeenOnceAfterTheBurst) {
  struct Case {
    const char* what;
    void (*edit)();
    Files expected;
  };
  const Case cases[] = {
      {"plain write", [] { Write("a.txt", "a2\n"); }, {"a.txt"}},
      {"other names first",
       [] {
         Write("other.txt", "x\n");
         Write("sub/other.txt", "x\n");
         Write("sub/b.txt", "b2\n");
       },
       {"sub/b.txt"}},
      {"save by rename",
       [] {
         Write("a.txt.tmp", "a3\n");
         fs::rename("a.txt.tmp", "a.txt");
       },
       {"a.txt"}},
      {"burst",
       [] {
         Write("a.txt", "a4\n");
         Write("sub/b.txt", "b3\n");
         Write("a.txt", "a5\n");
       },
       {"a.txt", "sub/b.txt"}},
      {"delete", [] { fs::remove("a.txt"); }, {"a.txt"}},
      {"made again", [] { Write("a.txt", "a6\n"); }, {"a.txt"}},
  };
  for (const Case& c : cases) {
    c.edit();
    const FileWatch::Changes changes = watch_.Wait(50, -1);
    EXPECT_FALSE(changes.stopped) << c.what;
    EXPECT_EQ(changes.files, c.expected) << c.what;
  }
}

TEST_F(FileWatchTest, AReadableStopEndsTheWaitAtOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  const FileWatch::Changes changes = watch_.Wait(50, fds[0]);
  EXPECT_TRUE(changes.stopped);
  EXPECT_TRUE(changes.files.empty());
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(FileWatchTest, ANewSetReplacesTheOldAndNamesDirectoriesItCannotWatch) {
  const std::vector<std::string> failed = watch_.Watch({"sub/b.txt", "a.txt/c.txt"});
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].rfind("a.txt: ", 0), 0u) << failed[0];
  Write("a.txt", "no longer watched\n");
  Write("sub/b.txt", "b2\n");
  EXPECT_EQ(watch_.Wait(50, -1).files, Files{"sub/b.txt"});
}

// A file in directories that are not there yet: each directory made is a
// change, and the file is followed down to its own directory.
TEST_F(FileWatchTest, MissingDirectoriesAreWaitedForFromAbove) {
  const Files file{"new/deeper/c.txt"};
  EXPECT_TRUE(watch_.Watch(file).empty());
  fs::create_directory("new");
  EXPECT_EQ(watch_.Wait(50, -1).files, file);
  EXPECT_TRUE(watch_.Watch(file).empty());
  fs::create_directory("new/deeper");
  EXPECT_EQ(watch_.Wait(50, -1).files, file);
  EXPECT_TRUE(watch_.Watch(file).empty());
  Write("new/deeper/c.txt", "c\n");
  EXPECT_EQ(watch_.Wait(50, -1).files, file);
  // Its directory removed, the file is gone, and waited for from above again.
  fs::remove_all("new");
  EXPECT_EQ(watch_.Wait(50, -1).files, file);
  EXPECT_TRUE(watch_.Watch(file).empty());
  fs::create_directories("new/deeper");
  EXPECT_EQ(watch_.Wait(50, -1).files, file);
}

}  // namespace
}  // namespace nork::platform
