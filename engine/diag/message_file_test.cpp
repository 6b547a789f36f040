/*
 * Checks how the message file is parsed, searched and located. The parsing tests write bytes to a
 * temporary file, read it through a real TextReader and compare the records in file order, for
 * input both inside and outside the format. Lookup is tested on the tables filled that way, and
 * the shipped message file is held against the engine's own list of tags. The last tests cover how
 * the file's name is built from NORK_DIR, which they change and restore.
 */
#include "engine/diag/message_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/diag/diagnostic_tags.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

// A record as plain strings, so that the expected values need no padding.
struct Loaded {
  std::string tag;  // trailing blanks removed
  std::string text;
};

// Fills the caller's table as well, for tests that go on to FindMessage. The temporary file is
// gone on return; the table holds its own characters.
std::vector<Loaded> Load(std::string_view bytes, MessageTable& table) {
  TempDir dir;
  dir.Write("NORK_MSG.DAT", bytes);
  TextReader file;
  EXPECT_EQ(file.OpenRead(dir / "NORK_MSG.DAT"), 0);
  ReadMessageFile(file, table);
  std::vector<Loaded> loaded;
  for (int k = 0; k < table.loaded; ++k) {
    const MESSAGE_RECORD& r = table.records[static_cast<size_t>(k)];
    std::string tag(r.tag.data(), r.tag.size());
    // For a tag of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // tag is erased.
    tag.erase(tag.find_last_not_of(' ') + 1);
    // count is the number of text characters plus one, so index count - 1 is the position just
    // after the text. For the longest text, 131 characters, that is index 131, the last of the
    // 132.
    EXPECT_EQ(r.text[static_cast<size_t>(r.count - 1)], ' ') << "one blank after the text";
    loaded.push_back({tag, std::string(r.text.data(), static_cast<size_t>(r.count - 1))});
  }
  return loaded;
}

std::vector<Loaded> Load(std::string_view bytes) {
  MessageTable table;
  return Load(bytes, table);
}

void ExpectLoaded(const std::vector<Loaded>& got, const std::vector<Loaded>& want,
                  std::string_view what) {
  // A different size ends the helper here, before the loop could index past the end of want.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].tag, want[i].tag) << what << " record " << i + 1;
    EXPECT_EQ(got[i].text, want[i].text) << what << " record " << i + 1;
  }
}

TEST(MessageFileTest, RecordsInTheFormat) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Loaded> want;
  };
  // The joined text keeps the blank that stood before a line end: "one", "two " and "three" give
  // "onetwo three". In "::A:-an @ here%" the two leading colons are skipped by position, so the
  // third one ends the tag.
  const Case cases[] = {
      {"one line", "01SCAN_LINE (3a): word%\n", {{"SCAN_LINE (3a)", "word"}}},
      {"text over three lines joined without blanks",
       "01T: one\ntwo \r\nthree% rest of the line\n",
       {{"T", "onetwo three"}}},
      {"the rest after % is skipped, colon and % included",
       "01A: x% junk: y%\r\n02B: z%\r\n",
       {{"A", "x"}, {"B", "z"}}},
      {"the first two characters are free, the character after the colon skipped",
       "::A:-an @ here%",
       {{"A", "an @ here"}}},
      {"colon at the end of the line: the text starts on the next",
       "01A:\ntext%\n",
       {{"A", "text"}}},
      {"empty text", "01A: %\n", {{"A", ""}}},
      {"lone carriage returns end lines too", "01A: x%\r02B: y%\r", {{"A", "x"}, {"B", "y"}}},
  };
  for (const Case& c : cases) ExpectLoaded(Load(c.bytes), c.want, c.what);
}

// Files outside the format are read without harm; what is kept is listed.
TEST(MessageFileTest, FilesOutsideTheFormat) {
  const std::string long_tag(30, 'T');
  const std::string long_text(200, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Loaded> want;
  };
  // The overlong text is read on to its percent sign, so record B after it is still found. Without
  // a percent sign the next record is swallowed as text. In the split tag the second line loses
  // "LI" as its two free characters, which leaves "NE (3a)". The binary case passes its length,
  // 10, because its first byte is a NUL.
  const Case cases[] = {
      {"empty file", "", {}},
      {"lines without a colon are passed over",
       "\n\nx\n# a comment\n01A: x%\n\n02B: y%\n",
       {{"A", "x"}, {"B", "y"}}},
      {"tag longer than 25 characters is cut",
       "01" + long_tag + ": t%\n",
       {{std::string(25, 'T'), "t"}}},
      {"text longer than 131 characters is cut",
       "01A: " + long_text + "%\n02B: y%\n",
       {{"A", std::string(131, 'x')}, {"B", "y"}}},
      {"missing % runs to the end of the file", "01A: abc\n02B: def\n", {{"A", "abc02B: def"}}},
      {"binary bytes are characters",
       std::string("\0\xff\xfe\x01:\0\x1a\x7f%\n", 10),
       {{std::string("\xfe\x01"), std::string("\x1a\x7f")}}},
      {"a tag split over lines gives no record for its first half",
       "01SCAN_\nLINE (3a): x%\n",
       {{"NE (3a)", "x"}}},
  };
  for (const Case& c : cases) ExpectLoaded(Load(c.bytes), c.want, c.what);
}

// Reading stops once 35 records are loaded: T35 is the last one kept, and T36 cannot be found.
TEST(MessageFileTest, KeepsTheFirstThirtyFiveRecords) {
  std::string bytes;
  for (int k = 1; k <= 40; ++k)
    bytes += "00T" + std::to_string(k) + ": text " + std::to_string(k) + "%\n";
  MessageTable table;
  const std::vector<Loaded> loaded = Load(bytes, table);
  ASSERT_EQ(loaded.size(), 35u);
  EXPECT_EQ(loaded.back().tag, "T35");
  EXPECT_EQ(FindMessage(table, MakeTag("T36")), nullptr);
}

// FindMessage searches from the last loaded record backwards, so the third record is met before
// the first. Unused records have blank tags, which would equal MakeTag(""), but the search covers
// the loaded ones only.
TEST(MessageFileTest, TheLaterOfTwoEqualTagsWins) {
  MessageTable table;
  Load("01A: first%\n02B: other%\n03A: second%\n", table);
  const MESSAGE_RECORD* found = FindMessage(table, MakeTag("A"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found->text.data(), 6), "second");
  EXPECT_EQ(FindMessage(table, MakeTag("C")), nullptr);
  EXPECT_EQ(FindMessage(table, MakeTag("")), nullptr) << "unused records match nothing";
}

// The message file shipped with the programs has one record for every tag
// that the engine records.
TEST(MessageFileTest, TheShippedFileCoversEveryTag) {
  // The test fails, rather than being skipped, when NORK_BUILD_DIR is not set.
  const char* build_dir = std::getenv("NORK_BUILD_DIR");
  ASSERT_NE(build_dir, nullptr);
  TextReader file;
  ASSERT_EQ(file.OpenRead(std::string(build_dir) + "/NORK_MSG.DAT"), 0);
  MessageTable table;
  ReadMessageFile(file, table);
  // Catches a record left over after its tag was removed from the list. As at most 35 records
  // load, a list longer than that fails here too.
  EXPECT_EQ(table.loaded, static_cast<int>(std::size(tags::kAll))) << "one record per tag";
  for (std::string_view tag : tags::kAll) {
    const MESSAGE_RECORD* message = FindMessage(table, MakeTag(tag));
    ASSERT_NE(message, nullptr) << tag;
    // A count above 40 means at least 40 characters of text. A text cut at 131 characters has
    // count 132 and fails the upper bound.
    EXPECT_GT(message->count, 40) << tag;
    EXPECT_LE(message->count, kMessageTextWidth) << tag << ": the text was cut";
  }
}

// NORK_DIR is restored after each case.
class MessageFileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("NORK_DIR")) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      setenv("NORK_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("NORK_DIR");
    }
  }
  // The name without its padding, or nullopt when MessageFileName reports that it does not fit.
  static std::optional<std::string> Name() {
    FILE_SPEC spec{};
    if (!MessageFileName(spec)) return std::nullopt;
    return std::string(TextOf(spec));
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(MessageFileNameTest, FromNorkDirOrTheRoot) {
  setenv("NORK_DIR", "/opt/tools", 1);
  EXPECT_EQ(Name(), "/opt/tools/NORK_MSG.DAT");
  // The root comes last: the program's directory and ../share/nork are tried first, so this holds
  // while neither has a readable NORK_MSG.DAT.
  unsetenv("NORK_DIR");
  EXPECT_EQ(Name(), "/NORK_MSG.DAT");
}

TEST_F(MessageFileNameTest, ANameBeyond132CharactersIsNotBuilt) {
  // "/NORK_MSG.DAT" takes 13 characters: 119 + 13 = 132 just fits, and one more does not.
  setenv("NORK_DIR", std::string(119, 'd').c_str(), 1);
  EXPECT_EQ(Name()->size(), 132u);
  setenv("NORK_DIR", std::string(120, 'd').c_str(), 1);
  EXPECT_EQ(Name(), std::nullopt);
}

}  // namespace
}  // namespace nork
