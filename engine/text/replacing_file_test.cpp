#include "engine/text/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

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
  ASSERT_EQ(held.Commit(), 0);
  expected.insert("n.out");
  EXPECT_EQ(Names(dir), expected);
  EXPECT_EQ(dir.Read("n.out"), "new\n");
}

}  // namespace
}  // namespace nork
