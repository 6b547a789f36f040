/*
 * Tests the help file format and the layout of topics. The format tests encode a small image of
 * two topics, sometimes damage the image or the bytes, and check what HelpFile still shows for
 * each context; Open is tried on real files, a directory and a named pipe. The layout tests need
 * no file: they pass topics straight to LayOutHelpTopic and compare the lines and reference spots.
 */
#include "ui/help/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace nork {

// The compiler test defines the same function; inline allows both in one program only as long as
// the two definitions stay identical.
inline void PrintTo(const HelpParagraph& p, std::ostream* os) {
  *os << (p.wrap ? "wrapped " : "unwrapped ") << ::testing::PrintToString(p.text);
}

namespace {

// Two topics; contexts 3 and 7 share the second one.
HelpFileImage SampleImage() {
  HelpTopic first;
  first.paragraphs = {{" Title\r -----\r\r", false}, {"See the other topic.\r", true}};
  // The offset counts through the joined paragraphs: 15 characters of title paragraph plus the 8
  // of "See the " make 23.
  first.cross_refs = {{3, 23, 11}};  // "other topic"
  HelpTopic second;
  second.paragraphs = {{"Plain\r", true}};
  HelpFileImage image;
  image.topics = {first, second};
  image.index = {{0, 0}, {3, 1}, {7, 1}};
  return image;
}

TEST(HelpFileTest, TopicsReadBackThroughTheIndex) {
  const HelpFileImage image = SampleImage();
  const std::string bytes = EncodeHelpFile(image);
  ASSERT_EQ(bytes.substr(0, 4), "FBHF");
  const HelpFile file(bytes);
  EXPECT_EQ(file.Contexts(), (std::vector<std::uint16_t>{0, 3, 7}));
  EXPECT_EQ(file.GetTopic(0), image.topics[0]);
  EXPECT_EQ(file.GetTopic(3), image.topics[1]);
  EXPECT_EQ(file.GetTopic(7), image.topics[1]);
  EXPECT_EQ(file.GetTopic(0).Text().substr(23, 11), "other topic");
  EXPECT_FALSE(file.HasTopic(4));
  EXPECT_EQ(file.GetTopic(4), NoHelpTopic());
  EXPECT_EQ(NoHelpTopic().Text(), " No help available in this context.");
}

// Damaged files never crash the reader: they lose their index or the
// damaged topic and show the no-help page there.
TEST(HelpFileTest, DamagedFilesShowTheNoHelpPage) {
  const std::string good = EncodeHelpFile(SampleImage());
  std::string wrong_version = good;
  // Byte 4 is the low byte of the version, right after the four signature bytes.
  wrong_version[4] = 9;
  // Keeps the header, the whole entry of context 0 and half of the next one. Context 0 must be
  // lost as well, since an incomplete index is dropped entirely.
  std::string short_index = good.substr(0, 8 + 6 + 3);
  struct Case {
    const char* what;
    std::string bytes;
    // Whether the context still shows a topic of its own rather than the no-help page.
    bool context0, context3;
  };
  // In the last case the three bytes cut off are the second topic's reference count and the final
  // byte of its text. The index and the first topic are intact, so only context 3 falls back.
  const Case cases[] = {
      {"empty file", "", false, false},
      {"no signature", "FBHX" + good.substr(4), false, false},
      {"unknown format version", wrong_version, false, false},
      {"index cut short", short_index, false, false},
      {"second topic cut short", good.substr(0, good.size() - 3), true, false},
  };
  for (const Case& c : cases) {
    const HelpFile file(c.bytes);
    EXPECT_EQ(file.HasTopic(0) && file.GetTopic(0) != NoHelpTopic(), c.context0) << c.what;
    EXPECT_EQ(file.GetTopic(3) != NoHelpTopic(), c.context3) << c.what;
  }
}

// A reference outside its topic's text, or one that marks no text (which
// would stand on no line of a topic without text), spoils only its topic.
TEST(HelpFileTest, CrossReferenceOutsideItsTopicOrWithoutTextSpoilsOnlyThatTopic) {
  HelpFileImage image = SampleImage();
  // The reference starts at 23 in a text of 36 characters, so 200 runs far past the end. The
  // encoder writes it without complaint.
  image.topics[0].cross_refs[0].length = 200;
  HelpFileImage empty_ref = SampleImage();
  empty_ref.topics[0].paragraphs.clear();
  // Offset 0 is within bounds even for an empty text, so it is the zero length that gets this one
  // refused.
  empty_ref.topics[0].cross_refs = {{3, 0, 0}};
  for (const HelpFileImage& damaged : {image, empty_ref}) {
    const HelpFile file(EncodeHelpFile(damaged));
    EXPECT_EQ(file.GetTopic(0), NoHelpTopic());
    EXPECT_EQ(file.GetTopic(3), damaged.topics[1]);
  }
}

TEST(HelpFileTest, OpenRefusesWhatCannotBeRead) {
  const testing::TempDir dir;
  dir.Write("HELP.HLP", EncodeHelpFile(SampleImage()));
  dir.Write("sub/x", "");
  EXPECT_FALSE(HelpFile::Open(""));
  EXPECT_FALSE(HelpFile::Open(dir / "MISSING.HLP"));
  EXPECT_FALSE(HelpFile::Open(dir / "sub"));
  // Opening a pipe for reading waits for a writer, so without the check for a regular file this
  // test would hang instead of failing.
  ASSERT_EQ(mkfifo((dir / "PIPE.HLP").c_str(), 0600), 0);
  EXPECT_FALSE(HelpFile::Open(dir / "PIPE.HLP"));  // at once, without a writer
  const std::optional<HelpFile> file = HelpFile::Open(dir / "HELP.HLP");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->HasTopic(7));
}

// With a single paragraph, reference offsets are plain positions in the given text.
HelpTopic Wrapped(std::string text, std::vector<HelpCrossRef> refs = {}) {
  HelpTopic topic;
  topic.paragraphs = {{std::move(text), true}};
  topic.cross_refs = std::move(refs);
  return topic;
}

TEST(HelpLayoutTest, WrapsParagraphsToTheWidth) {
  struct Case {
    const char* what;
    HelpTopic topic;
    int width;
    std::vector<std::string> lines;
  };
  HelpTopic mixed;
  mixed.paragraphs = {{" Head\r ----\r\r", false}, {"aa bb\r\rcc\r", true}};
  HelpTopic long_unwrapped;
  long_unwrapped.paragraphs = {{"0123456789 0123456789\r", false}};
  // In the cut word, "abcd" and "efgh" are taken off by width; the remaining "ij x" is exactly 4
  // long and stays whole, its blank included.
  const Case cases[] = {
      {"fits", Wrapped("one two"), 7, {"one two"}},
      {"breaks at the last blank that fits", Wrapped("one two three"), 8, {"one two", "three"}},
      {"blanks at the break are dropped", Wrapped("one   two"), 4, {"one", "two"}},
      {"a blank just past the width still breaks", Wrapped("abcd efg"), 4, {"abcd", "efg"}},
      {"a word longer than the width is cut", Wrapped("abcdefghij x"), 4, {"abcd", "efgh", "ij x"}},
      {"line ends split, a final one adds nothing",
       mixed,
       20,
       {" Head", " ----", "", "aa bb", "", "cc"}},
      {"unwrapped lines stay whole", long_unwrapped, 8, {"0123456789 0123456789"}},
      {"empty paragraph text shows nothing", Wrapped(""), 8, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayOutHelpTopic(c.topic, c.width).lines, c.lines) << c.what;
  }
}

TEST(HelpLayoutTest, CrossReferencesKeepTogetherAndAreFoundOnTheirLines) {
  // "see the Syntax dialog now": the break avoids the blank inside the reference.
  const HelpTopic topic = Wrapped("see the Syntax dialog now", {{26, 8, 13}, {15, 22, 3}});
  // The blanks within reach of width 18 are at 14, inside the first reference, and at 7, outside.
  // The one at 7 wins although the line gets shorter, and the remaining 17 characters fit on the
  // next line.
  const HelpLayout layout = LayOutHelpTopic(topic, 18);
  EXPECT_EQ(layout.lines, (std::vector<std::string>{"see the", "Syntax dialog now"}));
  EXPECT_EQ(layout.refs, (std::vector<HelpRefSpot>{{1, 0, 13}, {1, 14, 3}}));
  // A reference longer than the width breaks after all, and shows on its first line.
  const HelpLayout narrow = LayOutHelpTopic(topic, 10);
  EXPECT_EQ(narrow.lines, (std::vector<std::string>{"see the", "Syntax", "dialog now"}));
  // From "Syntax" on, the one blank within 10 columns is inside the reference, so it is used. The
  // spot covers the 6 characters on that line; "dialog" on the next gets none.
  EXPECT_EQ(narrow.refs[0], (HelpRefSpot{1, 0, 6}));
}

}  // namespace
}  // namespace nork
