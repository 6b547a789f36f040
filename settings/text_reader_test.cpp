#include "settings/text_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/text_writer.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

TEST(TextReaderTest, LineEndsAreCrLfLoneCrOrLoneLf) {
  TempDir dir;
  dir.Write("a.txt", "one\r\ntwo\nthree\rfour");
  TextReader f;
  ASSERT_EQ(f.OpenRead(dir / "a.txt"), 0);
  std::vector<std::string> lines;
  while (!f.AtEnd()) {
    char buf[10];
    lines.emplace_back(buf, f.ReadLinePart(buf, sizeof buf));
    EXPECT_TRUE(f.AtLineEnd());
    f.SkipLine();
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(TextReaderTest, ReadLinePartStopsAtTheLimitAndLeavesTheRest) {
  TempDir dir;
  dir.Write("a.txt", std::string(70000, 'x') + "yz\n");
  TextReader f;
  ASSERT_EQ(f.OpenRead(dir / "a.txt"), 0);
  std::string buf(70001, '\0');
  EXPECT_EQ(f.ReadLinePart(buf.data(), 70001), 70001u);  // crosses a buffer refill
  EXPECT_EQ(f.Get(), 'z');
  EXPECT_TRUE(f.AtLineEnd());
}

// Lines are scanned eight bytes at a time: a stop byte in any lane, after
// low bytes that do not stop (tab, NUL, form feed) or high ones, must end the
// part exactly where a byte-by-byte scan would.
TEST(TextReaderTest, ReadLinePartUntilStopsAtTheFirstStopByteInAnyLane) {
  TempDir dir;
  using namespace std::string_literals;
  const std::string fillers[] = {"abcdefghijklmnopqrstu",
                                 "\t\tx\0y\fz\x7f\xc8\xff"
                                 "abcdefghijk"s};
  const char marks[] = {26, 5, 'q', static_cast<char>(200)};
  for (const std::string& filler : fillers) {
    for (const char mark : marks) {
      for (const char stop : {'\r', '\n', mark}) {
        for (size_t at = 0; at <= 20; ++at) {
          std::string line = filler.substr(0, at);
          if (line.find(mark) != std::string::npos) continue;
          dir.Write("a.txt", line + stop + "tail");
          TextReader f;
          ASSERT_EQ(f.OpenRead(dir / "a.txt"), 0);
          std::string buf(40, '\0');
          const size_t n = f.ReadLinePartUntil(buf.data(), buf.size(), mark);
          EXPECT_EQ(buf.substr(0, n), line) << "stop " << int{stop} << " at " << at;
          EXPECT_EQ(f.Peek(), static_cast<unsigned char>(stop));
        }
      }
    }
  }
}

TEST(TextReaderTest, ReadLineUntilConsumesTheLineEndAndSkipsWhatDoesNotFit) {
  TempDir dir;
  dir.Write("a.txt", "one\r\ntwo\nthree\r" + std::string(70000, 'x') + "yz\r\nsix\x1aseven");
  TextReader f;
  ASSERT_EQ(f.OpenRead(dir / "a.txt"), 0);
  std::vector<std::string> lines;
  char buf[5];
  while (!f.AtEnd() && f.Peek() != 0x1a) lines.emplace_back(buf, f.ReadLineUntil(buf, 5, 0x1a));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "xxxxx", "six"}));
  EXPECT_EQ(f.Get(), 0x1a);  // the mark is left unread
}

// `text` in a file, open in two readers: one to view its lines, one to copy
// them.
struct BothReaders {
  explicit BothReaders(const std::string& text) {
    dir.Write("a.txt", text);
    EXPECT_EQ(viewed.OpenRead(dir / "a.txt"), 0);
    EXPECT_EQ(copied.OpenRead(dir / "a.txt"), 0);
  }
  TempDir dir;
  TextReader viewed;
  TextReader copied;
};

// Lines of every length and end, some across the read buffer's ends (one with
// its CR as the buffer's last byte), some longer than the limit, then the
// mark: viewed, they are the lines that ReadLineUntil copies.
TEST(TextReaderTest, ReadLineViewGivesTheLinesOfReadLineUntil) {
  std::string text;
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (unsigned k = 1; text.size() < 150000; ++k) {
    text += std::string(k * 7919 % 211, static_cast<char>('a' + k % 26));
    text += ends[k % 13 == 0 ? 1 + k % 2 : 0];
    if (text.size() > 65000 && text.size() < 65536) text.append(65535 - text.size(), 'c') += "\r\n";
  }
  text += "last\x1a after the mark";
  BothReaders both(text);
  TextReader& viewed = both.viewed;
  TextReader& copied = both.copied;
  char scratch[132];
  char copy[132];
  int lines = 0;
  while (!copied.AtEnd() && copied.Peek() != 0x1a) {
    bool view_cut = false;
    bool copy_cut = false;
    const std::string_view line = viewed.ReadLineView(scratch, sizeof scratch, 0x1a, &view_cut);
    const size_t n = copied.ReadLineUntil(copy, sizeof copy, 0x1a, &copy_cut);
    ASSERT_EQ(line, std::string_view(copy, n)) << "line " << lines;
    ASSERT_EQ(view_cut, copy_cut) << "line " << lines;
    ++lines;
  }
  EXPECT_GT(lines, 1000);
  EXPECT_EQ(viewed.Get(), 0x1a);
}

// Bytes passed over make a cut only when one of them lies outside the
// droppable set, also where they run past the read buffer.
TEST(TextReaderTest, OnlyBytesOutsideTheDroppableSetMakeACut) {
  ByteSet blanks{};
  blanks[' '] = blanks['\t'] = true;
  const std::string far(70000, ' ');
  const std::vector<std::pair<std::string, bool>> rows = {
      {"abc", false},
      {"abcde", false},
      {"abcde \t ", false},
      {"abcdef", true},
      {"abcde  f", true},
      {"abcde" + far, false},
      {"abcde" + far + "f", true},
      {"abcde" + far + "\r", false},
  };
  std::string text;
  for (const auto& [line, cut] : rows) text += line + "\n";
  BothReaders both(text);
  TextReader& viewed = both.viewed;
  TextReader& copied = both.copied;
  char scratch[5];
  char copy[5];
  for (const auto& [line, cut] : rows) {
    bool view_cut = !cut;
    bool copy_cut = !cut;
    EXPECT_EQ(viewed.ReadLineView(scratch, sizeof scratch, 0x1a, &view_cut, &blanks),
              line.substr(0, 5));
    EXPECT_EQ(copied.ReadLineUntil(copy, sizeof copy, 0x1a, &copy_cut, &blanks),
              std::min<size_t>(line.size(), 5));
    EXPECT_EQ(view_cut, cut) << line.size();
    EXPECT_EQ(copy_cut, cut) << line.size();
  }
}

// Lines without either byte are passed over up to the first line that holds
// one or the mark, that ends in a carriage return on its own, or that the
// read buffer does not hold with its line feed; that line is then read as
// usual. Lines that end in a carriage return and a line feed are passed over.
TEST(TextReaderTest, SkipLinesWithoutStopsAtTheFirstLineThatMustBeRead) {
  const std::string prose = "some prose\n\n  more prose\n";
  const std::string far(65536 - prose.size() - 5, 'x');
  const std::string far_cr(65535 - prose.size(), 'x');  // its CR ends the buffer
  const struct {
    std::string text;
    size_t skipped;
    std::string next;  // the line read afterwards
  } rows[] = {
      {prose + "x(y\nafter\n", 3, "x(y"},
      {std::string(5000, '\n') + "x(y\n", 5000, "x(y"},  // a line feed in every byte counted
      {prose + "xy)\nafter\n", 3, "xy)"},
      {"(first\nafter\n", 0, "(first"},
      {prose + "cr lf\r\nnext\r\nx(y\r\n", 5, "x(y"},
      {prose + "lone\rafter\n", 3, "lone"},
      {"lone\rafter\n", 0, "lone"},
      {prose + "cr lf\r\nlone\rafter\nx(\n", 4, "lone"},
      {prose + far_cr + "\r\nnext\n", 3, far_cr},
      {prose + "mark\x1a\nafter\n", 3, "mark"},
      {prose + "no line feed", 3, "no line feed"},
      {prose + far + "\nacross the buffer's end\n", 4, "across the buffer's end"},
      {prose + far + "xxxxx\n", 3, far + "xxxxx"},
      {"", 0, ""},
  };
  for (const auto& row : rows) {
    TempDir dir;
    dir.Write("a.txt", row.text);
    TextReader f;
    ASSERT_EQ(f.OpenRead(dir / "a.txt"), 0);
    f.Peek();  // fills the buffer, as a reader asking for the end does
    EXPECT_EQ(f.SkipLinesWithout('(', ')', 0x1a), row.skipped) << row.text.substr(0, 40);
    std::string line(70000, '\0');
    line.resize(f.ReadLineUntil(line.data(), line.size(), 0x1a));
    EXPECT_EQ(line, row.next) << row.text.substr(0, 40);
  }
}

TEST(TextReaderTest, OpenFailuresGiveTheSystemCode) {
  TempDir dir;
  TextReader f;
  EXPECT_EQ(f.OpenRead(dir / "missing"), ENOENT);
  EXPECT_EQ(f.OpenRead(dir.path().string()), EISDIR);
  EXPECT_FALSE(f.IsOpen());
  TextWriter w;
  EXPECT_EQ(w.OpenWrite(dir / "no/such/dir/x"), ENOENT);
  EXPECT_FALSE(w.IsOpen());
}

// A named pipe never makes an open wait for its other side: with no writer
// it reads as an empty file, with no reader it cannot be created; with a
// writer it reads what comes.
TEST(TextReaderTest, ANamedPipeOpensWithoutWaiting) {
  TempDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  TextReader f;
  ASSERT_EQ(f.OpenRead(pipe), 0);
  EXPECT_TRUE(f.AtEnd());
  f.Close();
  EXPECT_EQ(TextWriter().OpenWrite(pipe), ENXIO);

  ASSERT_EQ(f.OpenRead(pipe), 0);
  TextWriter writer;
  ASSERT_EQ(writer.OpenWrite(pipe), 0);
  ASSERT_TRUE(writer.Write("line\n"));
  ASSERT_EQ(writer.Close(), 0);
  char buf[10];
  EXPECT_EQ(std::string(buf, f.ReadLinePart(buf, sizeof buf)), "line");
}

// The digest of a file written or read through a buffer is the digest of
// the whole file on disk, however the bytes went through the buffer; a read
// that stops early still digests the file to its end.
TEST(TextReaderTest, DigestCoversEveryByteWrittenOrRead) {
  ContentDigest empty(HashKind::kFnv1a);
  ContentDigest a(HashKind::kFnv1a);
  a.Add("a");
  EXPECT_EQ(HashText(empty.hash), "cbf29ce484222325");
  EXPECT_EQ(HashText(a.hash), "af63dc4c8601ec8c");
  EXPECT_EQ(ParseHashText("af63dc4c8601ec8c"), a.hash);
  for (const char* bad : {"", "af63dc4c8601ec8", "AF63DC4C8601EC8C", "af63dc4c8601ec8g"}) {
    EXPECT_EQ(ParseHashText(bad), std::nullopt) << bad;
  }

  TempDir dir;
  const std::string text = "head\n" + std::string(150000, 'q') + "\ntail\n";
  ContentDigest written;
  {
    TextWriter f;
    ASSERT_EQ(f.OpenWrite(dir / "out"), 0);
    f.KeepDigest(&written);
    EXPECT_TRUE(f.WriteLine(2, "head"));
    EXPECT_TRUE(f.Write(text.substr(5)));
    EXPECT_EQ(f.Close(), 0);
  }
  int error = 0;
  const std::optional<ContentDigest> on_disk = DigestOfFile(dir / "out", error);
  ASSERT_TRUE(on_disk.has_value()) << error;
  EXPECT_EQ(written, *on_disk);
  EXPECT_EQ(written.size, static_cast<int64_t>(text.size()) + 2);

  ContentDigest read;
  TextReader f;
  ASSERT_EQ(f.OpenRead(dir / "out"), 0);
  f.KeepDigest(&read);
  f.SkipLine();
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(read, *on_disk);
  EXPECT_EQ(DigestOfFile(dir / "missing", error), std::nullopt);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(DigestOfFile("/dev/null", error), std::nullopt);
  EXPECT_EQ(error, 0);
}

}  // namespace
}  // namespace nork
