/*
 * Checks the help compiler from source text to finished file. The first test compiles a sample,
 * encodes it and reads it back through HelpFile, so its expectations cover compiler, encoder and
 * reader together. The second feeds in short faulty sources and checks the line and reason of the
 * one error each must give. The last runs the built program on files in a temporary directory and
 * compares its status, messages and output.
 */
#include "ui/help/help_compiler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {

// Has to stand in nork itself: googletest finds it by argument-dependent lookup, which does not
// look into the unnamed namespace below.
inline void PrintTo(const HelpParagraph& p, std::ostream* os) {
  *os << (p.wrap ? "wrapped " : "unwrapped ") << ::testing::PrintToString(p.text);
}

namespace {

// Covers both ways to number a topic (given contexts, or none for "help"), both kinds of target
// (name and number), doubled braces for literal ones, and trailing blanks, which must vanish.
constexpr char kSample[] =
    "; a comment line\n"
    ".topic desktop 0\n"
    "The Desktop\n"
    "\n"
    "Press {F10:menus} to reach the\n"
    "menu bar, or see {using help:help}.\n"
    "  Example {{braces}}\n"
    "  second line   \n"
    "\n"
    "Last.\n"
    "\n"
    ".topic menus 3 4\n"
    "Menus\n"
    ".topic help\n"
    "Using help\n"
    "Back to {the desktop:0}.\n";

std::string Referenced(const HelpTopic& topic, const HelpCrossRef& ref) {
  return topic.Text().substr(ref.offset, ref.length);
}

TEST(HelpCompilerTest, CompilesTitlesParagraphsAndCrossReferences) {
  const HelpCompileResult result = CompileHelpSource(kSample);
  // The streamed message is evaluated only when the assertion fails, so errors[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(result.errors.empty()) << result.errors[0].line << ": " << result.errors[0].reason;
  const HelpFile file(EncodeHelpFile(result.image));
  EXPECT_EQ(file.Contexts(), (std::vector<std::uint16_t>{0, 3, 4, kFirstFreeHelpContext}));

  const HelpTopic desktop = file.GetTopic(0);
  // The title becomes an unwrapped paragraph underlined to its own length. A blank source line
  // after the title or the indented example stays as an extra '\r', while the one after "Last."
  // that ends the topic leaves nothing.
  const std::vector<HelpParagraph> paragraphs = {
      {" The Desktop\r -----------\r\r", false},
      {"Press F10 to reach the menu bar, or see using help.\r", true},
      {"  Example {braces}\r  second line\r\r", false},
      {"Last.\r", true},
  };
  EXPECT_EQ(desktop.paragraphs, paragraphs);
  ASSERT_EQ(desktop.cross_refs.size(), 2u);
  EXPECT_EQ(Referenced(desktop, desktop.cross_refs[0]), "F10");
  // "menus" is used before its .topic line, so names have to resolve whatever the order of the
  // topics.
  EXPECT_EQ(desktop.cross_refs[0].target, 3);
  EXPECT_EQ(Referenced(desktop, desktop.cross_refs[1]), "using help");
  EXPECT_EQ(desktop.cross_refs[1].target, kFirstFreeHelpContext);

  EXPECT_EQ(file.GetTopic(4), file.GetTopic(3));
  EXPECT_EQ(file.GetTopic(3).paragraphs, (std::vector<HelpParagraph>{{" Menus\r -----\r", false}}));
  const HelpTopic help = file.GetTopic(kFirstFreeHelpContext);
  ASSERT_EQ(help.cross_refs.size(), 1u);
  EXPECT_EQ(help.cross_refs[0].target, 0);
}

TEST(HelpCompilerTest, MalformedSourcesGiveTheirLinesAndReasons) {
  using ::testing::HasSubstr;
  struct Case {
    const char* source;
    int line;
    const char* reason;
  };
  // A missing title is reported at the .topic line, not where the title was expected. 65536 is one
  // more than 16 bits hold. A name of digits is refused; as a target it could not be told from a
  // context number.
  const Case cases[] = {
      {".topic a 1\nA\nsee {b:nowhere}\n", 3, "unknown cross-reference target \"nowhere\""},
      {".topic a 1\nA\nsee {b:2}\n", 3, "unknown cross-reference target \"2\""},
      {".topic a 1\nA\n.topic b 2 1\nB\n", 3, "duplicate context 1"},
      {".topic a 1\nA\n.topic a 2\nB\n", 3, "duplicate topic name \"a\""},
      {".topic a 1\n\nText\n", 1, "topic \"a\" has no title"},
      {".topic a 1\n.topic b 2\nB\n", 1, "topic \"a\" has no title"},
      {".topic a 1\nA\n.topic b 2\n", 3, "topic \"b\" has no title"},
      {"stray\n.topic a 1\nA\n", 1, "text before the first .topic line"},
      {".topic a 1\nA\nsee {b:a\n", 3, "without its closing '}'"},
      {".topic a 1\nA\nsee {b}\n", 3, "without a target"},
      {".topic a 65536\nA\n", 1, "bad help context \"65536\""},
      {".topic 12 1\nA\n", 1, "bad topic name \"12\""},
      {".topic\nA\n", 1, "topic without a name"},
      {".topics a 1\n", 1, "unknown directive \".topics\""},
  };
  for (const Case& c : cases) {
    const HelpCompileResult result = CompileHelpSource(c.source);
    // Exactly one error: a single mistake must not set off follow-up reports, and errors[0] below
    // needs an entry.
    ASSERT_EQ(result.errors.size(), 1u) << c.source;
    EXPECT_EQ(result.errors[0].line, c.line) << c.source;
    EXPECT_THAT(result.errors[0].reason, HasSubstr(c.reason)) << c.source;
  }
}

TEST(HelpCompilerTest, ProgramListsErrorsAndWritesNothingForAFaultySource) {
  const testing::TempDir dir;
  dir.Write("bad.txt", ".topic a 1\nA\n{x:y} and {z:1}\n.topic b 1\n");
  dir.Write("good.txt", kSample);
  testing::ProgramOptions options;
  options.args = {"bad.txt", "OUT.HLP"};
  const testing::ProgramResult bad =
      testing::RunProgram(NORK_HELPC_PATH, dir.path().string(), options);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "bad.txt:3: unknown cross-reference target \"y\"\n"
            "bad.txt:4: duplicate context 1 (topic at line 1)\n"
            "bad.txt:4: topic \"b\" has no title (the line after .topic)\n");
  EXPECT_FALSE(dir.Exists("OUT.HLP"));

  options.args = {"good.txt", "OUT.HLP"};
  const testing::ProgramResult good =
      testing::RunProgram(NORK_HELPC_PATH, dir.path().string(), options);
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(dir.Read("OUT.HLP"), EncodeHelpFile(CompileHelpSource(kSample).image));
}

}  // namespace
}  // namespace nork
