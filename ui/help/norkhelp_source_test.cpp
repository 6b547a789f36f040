// The project's help source: it compiles, every help context of the menu
// program has a topic, every cross reference leads to a topic, and the help
// file the build wrote is exactly the compiled source.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"
#include "ui/help/help_compiler.h"

namespace nork {
namespace {

TEST(NorkHelpSourceTest, CoversEveryContextAndReadsBackFromTheBuiltFile) {
  const std::string source = testing::TempDir::ReadFile(NORK_HELP_SOURCE_PATH);
  ASSERT_FALSE(source.empty());
  const HelpCompileResult result = CompileHelpSource(source);
  for (const HelpSourceError& e : result.errors) ADD_FAILURE() << e.line << ": " << e.reason;
  ASSERT_TRUE(result.errors.empty());

  const std::string built = testing::TempDir::ReadFile(NORK_HELP_FILE_PATH);
  EXPECT_EQ(built, EncodeHelpFile(result.image));
  const HelpFile file(built);
  const std::set<std::uint16_t> contexts = {0,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                            13, 14, 15, 19, 20, 25, 26, 29, 30, 32};
  for (std::uint16_t context : contexts) {
    EXPECT_TRUE(file.HasTopic(context)) << context;
  }
  for (std::uint16_t context : file.Contexts()) {
    const HelpTopic topic = file.GetTopic(context);
    EXPECT_EQ(topic, result.image.topics[result.image.index.at(context)]) << context;
    for (const HelpCrossRef& ref : topic.cross_refs) {
      EXPECT_TRUE(file.HasTopic(ref.target)) << context << " -> " << ref.target;
    }
  }
  // The help window is 64 columns wide; the index topic is reachable from the desktop.
  bool index_reached = false;
  for (const HelpCrossRef& ref : file.GetTopic(0).cross_refs) {
    index_reached |= file.GetTopic(ref.target).Text().find(" Index") == 0;
  }
  EXPECT_TRUE(index_reached);
}

// The built file cut at every length: each topic reads back whole or shows
// the no-help page, never a part of itself.
TEST(NorkHelpSourceTest, EveryTruncationOfTheBuiltFileGivesWholeTopicsOrNone) {
  const std::string built = testing::TempDir::ReadFile(NORK_HELP_FILE_PATH);
  ASSERT_FALSE(built.empty());
  const HelpFile whole(built);
  std::map<std::uint16_t, HelpTopic> topics;
  for (std::uint16_t context : whole.Contexts()) topics[context] = whole.GetTopic(context);
  const HelpTopic no_help = NoHelpTopic();
  for (size_t length = 0; length < built.size(); ++length) {
    const HelpFile cut(built.substr(0, length));
    for (const auto& [context, topic] : topics) {
      const HelpTopic read = cut.GetTopic(context);
      ASSERT_TRUE(read == topic || read == no_help)
          << "cut at " << length << ", context " << context;
    }
  }
}

}  // namespace
}  // namespace nork
