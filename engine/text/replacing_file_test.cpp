#include "engine/text/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

std::set<std::string> Names(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

// Temporaries that a killed run left (nobody holds their lock) go when their
// target is opened again, or with a sweep of their directory; one that a
// live writer holds stays, and so do names that only look similar.
TEST(ReplacingFileTest, AbandonedTemporariesAreRemovedHeldOnesStay) {
  TempDir dir;
  const std::set<std::string> look_alikes = {".m.out.nork-12345",    // too short
                                             ".m.out.nork-1234567",  // too long
                                             "m.out.nork-123456",    // no leading dot
                                             ".m.out.XXXXXX.keep"};
  for (const std::string& name : look_alikes) dir.Write(name, "mine");
  dir.Write(".m.out.nork-abc123", "left by a killed run");
  dir.Write(".n.out.nork-def456", "left by a killed run");

  ReplacingFile held;
  ASSERT_EQ(held.Open(dir / "n.out"), 0);  // removes n.out's abandoned temporary
  std::set<std::string> expected = look_alikes;
  expected.insert(".m.out.nork-abc123");
  std::set<std::string> names = Names(dir);
  EXPECT_EQ(names.size(), expected.size() + 1) << "n.out's own temporary";
  for (const std::string& name : expected) EXPECT_TRUE(names.count(name)) << name;

  ReplacingFile m;
  ASSERT_EQ(m.Open(dir / "m.out"), 0);  // removes m.out's, keeps n.out's held one
  m.Abandon();
  RemoveAbandonedTemporaries(dir.path().string());  // n.out's is still held
  expected.erase(".m.out.nork-abc123");
  names = Names(dir);
  EXPECT_EQ(names.size(), expected.size() + 1);

  held.File().Write("new\n");
  ASSERT_TRUE(held.Commit().Done());
  expected.insert("n.out");
  EXPECT_EQ(Names(dir), expected);
  EXPECT_EQ(dir.Read("n.out"), "new\n");
}

// Runs `test` in a child process as the user nobody, which gets `dir` and
// everything in it, keeping each entry's rights: 0 when `test` held, 1 when
// not, 77 when the child could not become nobody or reach `dir`.
int AsUnprivileged(const std::filesystem::path& dir, const std::function<bool()>& test) {
  namespace fs = std::filesystem;
  constexpr uid_t kNobody = 65534;
  const pid_t child = ::fork();
  if (child == 0) {
    int failed = ::lchown(dir.c_str(), kNobody, kNobody);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
      failed |= ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    if (failed != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        ::access(dir.c_str(), W_OK | X_OK) != 0) {
      ::_exit(77);
    }
    ::_exit(test() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) == 77) {
    ADD_FAILURE() << "could not run as the user nobody in " << dir;
  }
  return WEXITSTATUS(status);
}

// A module path that is a symbolic link keeps its link: the file at its end
// is written, created when the link dangles, as a shell's redirection does.
TEST(ReplacingFileTest, LinksAreWrittenThrough) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link -> target, made in order
    std::vector<std::pair<const char*, const char*>> files;  // written before
    const char* read_only = nullptr;                         // a directory without write rights
    int code = 0;                                            // of Open
    const char* written = nullptr;  // the file that holds the new text afterwards
  };
  const Case cases[] = {
      {"existing", {{"m.out", "real.out"}}, {{"real.out", "old\n"}}, nullptr, 0, "real.out"},
      {"dangling", {{"m.out", "real.out"}}, {}, nullptr, 0, "real.out"},
      {"dangling into a directory",
       {{"m.out", "sub/../sub/real.out"}},
       {{"sub/x", ""}},
       nullptr,
       0,
       "sub/real.out"},
      {"chain",
       {{"m.out", "l2"}, {"l2", "sub/l3"}, {"sub/l3", "real.out"}},
       {{"sub/x", ""}},
       nullptr,
       0,
       "sub/real.out"},
      {"into a read-only directory",
       {{"m.out", "ro/real.out"}},
       {{"ro/x", ""}},
       "ro",
       EACCES,
       nullptr},
      {"a loop", {{"m.out", "l2"}, {"l2", "m.out"}}, {}, nullptr, ELOOP, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    for (const auto& [link, target] : c.links) fs::create_symlink(target, dir / link);
    if (c.read_only != nullptr)
      fs::permissions(dir / c.read_only, fs::perms::owner_all ^ fs::perms::owner_write);
    if (c.read_only != nullptr && ::geteuid() == 0) {
      // Rights do not hold root back: the case runs as the user nobody.
      EXPECT_EQ(AsUnprivileged(dir.path(),
                               [&] {
                                 ReplacingFile file;
                                 return file.Open(dir / "m.out") == c.code &&
                                        fs::is_symlink(dir / "m.out") &&
                                        !fs::exists(dir / "ro/real.out");
                               }),
                0);
    } else {
      ReplacingFile file;
      EXPECT_EQ(file.Open(dir / "m.out"), c.code);
      if (c.code == 0) {
        file.File().Write("new\n");
        EXPECT_TRUE(file.Commit().Done());
      }
      EXPECT_TRUE(fs::is_symlink(dir / "m.out")) << "the link stays";
      if (c.written != nullptr) {
        EXPECT_EQ(dir.Read(c.written), "new\n");
      }
    }
    if (c.read_only != nullptr) fs::permissions(dir / c.read_only, fs::perms::owner_all);
  }
}

// Every name of one file resolves to one path, whether the file exists yet or
// not; other files resolve apart.
TEST(ReplacingFileTest, NamesOfOneFileResolveAlike) {
  namespace fs = std::filesystem;
  TempDir dir;
  dir.Write("sub/a", "a");
  fs::create_symlink("sub/a", dir / "to_a");
  fs::create_symlink("sub/b", dir / "to_b");  // b does not exist
  fs::create_symlink("sub", dir / "to_sub");
  const std::vector<std::vector<std::string>> groups = {
      {dir / "sub/a", dir / "sub/./a", dir / "sub/../sub/a", dir / "to_a", dir / "to_sub/a",
       dir / "to_sub/../to_a"},
      {dir / "sub/b", dir / "to_b", dir / "to_sub/b"},
      {dir / "to_sub", dir / "sub"},
  };
  for (size_t g = 0; g < groups.size(); ++g) {
    for (const std::string& name : groups[g]) {
      EXPECT_EQ(ResolvedPath(name), ResolvedPath(groups[g][0])) << name;
      for (size_t other = 0; other < groups.size(); ++other) {
        if (other != g) {
          EXPECT_NE(ResolvedPath(name), ResolvedPath(groups[other][0])) << name;
        }
      }
    }
  }
}

using State = ReplaceResult::State;

// Bytes equal to the target's are held back: the target stays untouched when
// the whole text matches, and otherwise ends up with exactly the text written,
// its equal part copied from the old target (past a buffer's worth of it too).
TEST(ReplacingFileTest, BytesEqualToTheTargetAreHeldBack) {
  const std::string big(150000, 'q');
  struct Case {
    const char* what;
    std::string old;
    std::string written;
    State state;
  };
  const Case cases[] = {
      {"same", "a\nb\n", "a\nb\n", State::kUnchanged},
      {"same, both empty", "", "", State::kUnchanged},
      {"same, past the buffer", big + "end\n", big + "end\n", State::kUnchanged},
      {"differs at once", "a\n", "b\n", State::kReplaced},
      {"differs past the buffer", big + "end\n", big + "END\n", State::kReplaced},
      {"written is shorter", big + "end\n", big, State::kReplaced},
      {"written is longer", big, big + "more\n", State::kReplaced},
      {"nothing written", "a\n", "", State::kReplaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("m.out", c.old);
    const auto before = std::filesystem::last_write_time(dir / "m.out");
    ReplacingFile file;
    ASSERT_EQ(file.Open(dir / "m.out"), 0);
    EXPECT_TRUE(file.File().Write(c.written));
    const ReplaceResult result = file.Commit();
    EXPECT_EQ(result.state, c.state);
    EXPECT_EQ(dir.Read("m.out"), c.written);
    if (c.state == State::kUnchanged) {
      EXPECT_EQ(std::filesystem::last_write_time(dir / "m.out"), before) << "left alone";
    }
    EXPECT_EQ(Names(dir), std::set<std::string>{"m.out"});
  }
}

// Opens dir/old through `file`, writes more than a buffer's worth of text
// equal to it (compared and held back), then another program rewrites
// dir/old with other bytes. The next difference needs the equal part from it.
void HoldBackThenChangeTheOld(const TempDir& dir, ReplacingFile& file) {
  const std::string big(100000, 'q');
  dir.Write("old", big + "end\n");
  ASSERT_EQ(file.Open(dir / "old"), 0);
  ASSERT_TRUE(file.File().Write(big));
  dir.Write("old", std::string(100000, 'x') + "changed\n");
}

// The equal part is copied only from the target that was compared: one that
// changed in between fails the file instead of giving it bytes that were
// never written, whether the difference comes at the close or before it, and
// the stop says so, not that the disk is full.
TEST(ReplacingFileTest, ATargetChangedWhileComparedFailsTheFile) {
  const std::string changed = std::string(100000, 'x') + "changed\n";
  {
    TempDir dir;
    ReplacingFile file;
    HoldBackThenChangeTheOld(dir, file);
    file.File().Write("END\n");
    const ReplaceResult result = file.Commit();
    EXPECT_EQ(result.state, State::kOriginalChanged);
    EXPECT_EQ(result.Why(), "another program changed the file while it was compared");
    EXPECT_EQ(dir.Read("old"), changed) << "as the other program left it";
    EXPECT_EQ(Names(dir), std::set<std::string>{"old"});
  }
  {
    TempDir dir;
    std::ostringstream terminal;
    SetTerminal(&terminal);
    ReplacingFile file;
    HoldBackThenChangeTheOld(dir, file);
    EXPECT_THROW(
        {
          for (int i = 0; i < 30000; ++i) {
            if (!file.File().WriteLine(0, "END")) StopWriteFailed(file);
          }
        },
        StopRun);
    SetTerminal(nullptr);
    EXPECT_TRUE(file.OriginalChanged());
    EXPECT_EQ(terminal.str(), std::string(kOriginalChangedLine) + "\n");
  }
}

}  // namespace
}  // namespace nork
