/*
 * Tests opening, line writing and the disk-full stop on real paths, with terminal output caught in
 * a string stream. The cases cover failed and successful opens, the exact bytes of written lines,
 * and the stop that follows a write the system refuses.
 */
#include "settings/file_access.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTerminal(&terminal_); }
  // The stream is a member of the fixture, so the global pointer to it is cleared before the
  // fixture goes away.
  void TearDown() override { SetTerminal(nullptr); }
  std::ostringstream terminal_;
  TempDir dir_;
};

TEST_F(FileAccessTest, OpenFileMessagesArePaddedTo132) {
  struct Case {
    std::string name;
    bool for_writing;
    std::string message;
  };
  const std::string missing = dir_ / "missing.txt";
  const std::string uncreatable = dir_ / "nodir/x.rpt";
  // Too long for a 132-character field: "FILE NOT FOUND: " takes 16 positions, so the expected
  // message keeps the first 116 characters of the path.
  const std::string long_name = dir_ / std::string(200, 'n');
  const Case cases[] = {
      {missing, false, "FILE NOT FOUND: " + missing},
      {uncreatable, true, "CANNOT CREATE FILE " + uncreatable},
      {long_name.substr(0, 132), false, ("FILE NOT FOUND: " + long_name).substr(0, 132)},
  };
  for (const Case& c : cases) {
    TextReader reader;
    TextWriter writer;
    bool ok = true;
    int16_t code = 0;
    Text132 message = BlankText();
    if (c.for_writing) {
      OPEN_FILE(writer, MakeFileSpec(c.name), ok, code, message);
    } else {
      OPEN_FILE(reader, MakeFileSpec(c.name), ok, code, message);
    }
    EXPECT_FALSE(ok) << c.name;
    EXPECT_NE(code, 0);
    // All 132 characters are compared, so wrong padding fails as well as a wrong text.
    EXPECT_EQ(std::string(message.begin(), message.end()),
              std::string(MakeText(c.message).data(), 132));
  }
}

TEST_F(FileAccessTest, EmptyNameLeavesCodeAloneAndSuccessLeavesMessageAlone) {
  TextReader f;
  bool ok = true;
  // An arbitrary mark: finding it afterwards shows that an empty name sets no code.
  int16_t code = 77;
  Text132 message = MakeText("untouched");
  OPEN_FILE(f, MakeFileSpec(""), ok, code, message);
  EXPECT_FALSE(ok);
  EXPECT_EQ(code, 77);
  EXPECT_EQ(TrimmedText(message), "NO FILE SPECIFIED");

  dir_.Write("here.txt", "x");
  message = MakeText("untouched");
  OPEN_FILE(f, MakeFileSpec(dir_ / "here.txt"), ok, code, message);
  EXPECT_TRUE(ok);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(TrimmedText(message), "untouched");
  CLOSE_FILE(f, code);
  EXPECT_EQ(code, 0);
}

TEST_F(FileAccessTest, WriteLineWritesIndentTextAndLineEnd) {
  TextWriter f;
  ASSERT_EQ(f.OpenWrite(dir_ / "out"), 0);
  WRITE_LINE(f, MakeText("abc"), 3, 6);
  WRITE_LINE(f, MakeText("ignored"), 0, 0);
  // 300 is wider than a 132-character field, so the indent must not be cut to that width.
  WRITE_LINE(f, MakeText("x"), 1, 300);
  f.Close();
  EXPECT_EQ(dir_.Read("out"), "      abc\n\n" + std::string(300, ' ') + "x\n");
}

TEST_F(FileAccessTest, FailedWritesStopWithTheDiskFullLine) {
  TextWriter f;
  // On Linux this device opens normally but refuses writes with a no-space error. The loop offers
  // up to 10000 * 133 = 1330000 bytes, so that data held in a buffer has to go out.
  ASSERT_EQ(f.OpenWrite("/dev/full"), 0);
  const Text132 text = MakeText(std::string(132, 'x'));
  EXPECT_THROW(
      {
        for (int i = 0; i < 10000; ++i) WRITE_LINE(f, text, 132, 0);
      },
      StopRun);
  EXPECT_EQ(terminal_.str(),
            "Error: disk full. NoRK will stop. Take care of more disk space next time.\n");

  terminal_.str("");
  TextWriter g;
  ASSERT_EQ(g.OpenWrite("/dev/full"), 0);
  EXPECT_THROW(
      {
        for (int i = 0; i < 10000; ++i) WRITE_FIELD(g, text, 132);
      },
      StopRun);
  EXPECT_EQ(terminal_.str(), std::string(kDiskFullLine) + "\n");
}

}  // namespace
}  // namespace nork
