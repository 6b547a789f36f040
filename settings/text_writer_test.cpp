#include "settings/text_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "settings/content_digest.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

TEST(TextWriterTest, WriteLineIndentsAndEndsTheLineAcrossBufferRefills) {
  TempDir dir;
  TextWriter f;
  ASSERT_EQ(f.OpenWrite(dir / "out"), 0);
  std::string expected;
  for (size_t i = 0; i < 3000; ++i) {  // crosses the write buffer's end many times
    const std::string text(i % 97, 'a' + static_cast<char>(i % 26));
    EXPECT_TRUE(f.WriteLine(i % 200, text));
    expected += std::string(i % 200, ' ') + text + "\n";
  }
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(dir.Read("out"), expected);
}

TEST(TextWriterTest, AFullDeviceFailsTheWriteNoLaterThanClose) {
  TextWriter f;
  ASSERT_EQ(f.OpenWrite("/dev/full"), 0);
  EXPECT_TRUE(f.Write("fits in the buffer"));
  EXPECT_EQ(f.Close(), ENOSPC);

  ASSERT_EQ(f.OpenWrite("/dev/full"), 0);
  EXPECT_FALSE(f.Write(std::string(200000, 'x')));  // overflows the buffer
  EXPECT_TRUE(f.Failed());
  EXPECT_THROW(f.WriteUnchecked("more"), IoError);
}

// Bytes reach the file and the digest in order, whether they pass through
// the buffer or, a whole buffer's worth at a time, past it.
TEST(TextWriterTest, WrittenBytesReachTheFile) {
  std::string big(200000, 'q');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  for (const std::string_view first : {"", "a\r\n"}) {
    TempDir dir;
    TextWriter f;
    ASSERT_EQ(f.OpenWrite(dir / "out"), 0);
    ContentDigest digest;
    f.KeepDigest(&digest);
    EXPECT_TRUE(f.Write(first));
    EXPECT_TRUE(f.Write(big));
    EXPECT_TRUE(f.Write("end"));
    EXPECT_EQ(f.Close(), 0);
    const std::string whole = std::string(first) + big + "end";
    EXPECT_EQ(dir.Read("out"), whole);
    ContentDigest expected;
    expected.Add(whole);
    EXPECT_EQ(digest, expected);
  }
}

// A gate sees each buffer's worth before the file: what it holds back is
// not written, what it lets through is, and a refusal fails the writing
// without a system error.
TEST(TextWriterTest, AGateDecidesWhatReachesTheFile) {
  struct Recorder : TextWriter::Gate {
    std::vector<Verdict> verdicts;
    std::vector<size_t> sizes;
    Verdict Pass(std::string_view bytes) override {
      sizes.push_back(bytes.size());
      const Verdict v = verdicts.empty() ? Verdict::kWrite : verdicts.front();
      if (!verdicts.empty()) verdicts.erase(verdicts.begin());
      return v;
    }
  };
  using Verdict = TextWriter::Gate::Verdict;
  const std::string big(100000, 'q');
  {
    TempDir dir;
    Recorder gate;
    gate.verdicts = {Verdict::kHeldBack, Verdict::kWrite};
    TextWriter f;
    ASSERT_EQ(f.OpenWrite(dir / "out"), 0);
    f.SetGate(&gate, big.size());
    EXPECT_TRUE(f.Write(big));
    EXPECT_TRUE(f.Write("end\n"));
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(gate.sizes, (std::vector<size_t>{65536, big.size() + 4 - 65536}));
    EXPECT_EQ(dir.Read("out"), big.substr(65536) + "end\n") << "the first buffer held back";
  }
  {
    TempDir dir;
    Recorder gate;
    gate.verdicts = {Verdict::kRefused};
    TextWriter f;
    ASSERT_EQ(f.OpenWrite(dir / "out"), 0);
    f.SetGate(&gate, 0);
    EXPECT_FALSE(f.Write(big));
    EXPECT_TRUE(f.Failed());
    EXPECT_EQ(f.WriteError(), 0);
    EXPECT_FALSE(f.WriteLine(0, "more"));
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(gate.sizes.size(), 1u) << "nothing passes after a refusal";
    EXPECT_EQ(dir.Read("out"), "");
  }
}

}  // namespace
}  // namespace nork
