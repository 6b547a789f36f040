/*
 * Drives a HelpNavigator through topics compiled in memory from a small help source, and checks
 * what it shows, which reference is selected and how far Back can go. ChainFile compiles that
 * source and encodes it to the bytes a HelpFile reads, so the navigator tests run through the
 * compiler and the file format as well. They tell topics apart by the first line of the layout.
 */
#include "ui/help/help_navigator.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/help/help_compiler.h"

namespace nork {
namespace {

// Topics 100 to 130, each with one reference to the next; topic 1 with three
// references; topic 2 with none.
HelpFile ChainFile() {
  std::string source =
      ".topic three 1\nThree\n{a:100} {b:101} {c:102}\n.topic none 2\nNone\nplain\n";
  for (int i = 100; i <= 130; ++i) {
    source +=
        ".topic t" + std::to_string(i) + " " + std::to_string(i) + "\nT" + std::to_string(i) + "\n";
    // The last topic gets no reference, since there is no topic 131. The longest walk in the
    // tests, 25 steps from 100, ends at 125.
    if (i < 130) source += "next {go:" + std::to_string(i + 1) + "}\n";
  }
  const HelpCompileResult result = CompileHelpSource(source);
  // A fatal ASSERT needs a function that returns void, so a compile error is recorded here without
  // leaving the helper.
  EXPECT_TRUE(result.errors.empty());
  return HelpFile(EncodeHelpFile(result.image));
}

std::string Title(const HelpNavigator& nav) {
  return nav.layout().lines.at(0);
}

HelpTopic HelpOnHelpPage() {
  return HelpOnHelpTopic();
}

TEST(HelpOnHelpTopicTest, HeadingAndOneWrappedParagraph) {
  const HelpTopic page = HelpOnHelpTopic();
  ASSERT_EQ(page.paragraphs.size(), 2u);
  EXPECT_FALSE(page.paragraphs[0].wrap);
  EXPECT_EQ(page.paragraphs[0].text.size(), 24u);
  EXPECT_TRUE(page.paragraphs[1].wrap);
  const std::string& text = page.paragraphs[1].text;
  EXPECT_EQ(text.size(), 769u);
  // The offsets build on each other: 243, then 243 + 146 = 389, then 389 + 169 = 558. A change in
  // the length of an early part moves the later figures too.
  EXPECT_EQ(text.find("Otherwise"), 243u);
  EXPECT_EQ(text.find("Just doubleclick"), 243u + 146u);
  EXPECT_EQ(text.find("\r\rIf not all"), 243u + 146u + 169u);
  EXPECT_TRUE(page.cross_refs.empty());
}

TEST(HelpNavigatorTest, BackReachesNineteenTopicsAfterTwentyFiveReferences) {
  const HelpFile file = ChainFile();
  HelpNavigator nav(file, 100, 64);
  EXPECT_FALSE(nav.back_enabled());
  ASSERT_TRUE(nav.FollowSelected());
  EXPECT_TRUE(nav.back_enabled());
  for (int i = 2; i <= 25; ++i) ASSERT_TRUE(nav.FollowSelected());
  EXPECT_EQ(Title(nav), " T125");
  // 26 topics were shown, T100 to T125, and the history keeps the last 20 of them, T106 to T125,
  // with the current one in entry 19.
  EXPECT_EQ(nav.hist_top(), 19);
  int backs = 0;
  while (nav.Back()) ++backs;
  EXPECT_EQ(backs, 19);
  EXPECT_EQ(Title(nav), " T106");  // reached by the sixth reference
  EXPECT_FALSE(nav.back_enabled());
}

TEST(HelpNavigatorTest, HelpOnHelpOnceThenBackToTheTopicShownBefore) {
  const HelpFile file = ChainFile();
  for (int follows : {0, 3, 25}) {  // at the start, inside and with a full history
    HelpNavigator nav(file, 100, 64);
    for (int i = 0; i < follows; ++i) nav.FollowSelected();
    const std::string before = Title(nav);
    ASSERT_TRUE(nav.ShowHelpOnHelp(HelpOnHelpPage())) << follows;
    EXPECT_EQ(Title(nav), " Using Help");
    EXPECT_TRUE(nav.back_enabled());
    EXPECT_FALSE(nav.help_on_help_enabled());
    EXPECT_FALSE(nav.ShowHelpOnHelp(HelpOnHelpPage()));
    EXPECT_FALSE(nav.FollowSelected());  // the page has no references
    ASSERT_TRUE(nav.Back());
    EXPECT_EQ(Title(nav), before) << follows;
    EXPECT_TRUE(nav.help_on_help_enabled());
    // Back from the page leaves the history as it was, so with no reference followed there is
    // again nothing to return to.
    EXPECT_EQ(nav.back_enabled(), follows > 0);
    EXPECT_TRUE(nav.ShowHelpOnHelp(HelpOnHelpPage()));
  }
}

TEST(HelpNavigatorTest, SelectionWrapsAroundAndFollowsTheSelectedReference) {
  const HelpFile file = ChainFile();
  HelpNavigator nav(file, 1, 64);
  EXPECT_EQ(nav.selected(), 1);
  nav.SelectPrevious();
  EXPECT_EQ(nav.selected(), 3);
  nav.SelectNext();
  EXPECT_EQ(nav.selected(), 1);
  nav.SelectNext();
  // The selection went from 1 back to 3, on to 1 and then to 2, whose target is 101. The new topic
  // starts at reference 1 again.
  ASSERT_TRUE(nav.FollowSelected());
  EXPECT_EQ(Title(nav), " T101");
  EXPECT_EQ(nav.selected(), 1);

  HelpNavigator plain(file, 2, 64);
  plain.SelectNext();
  plain.SelectPrevious();
  EXPECT_EQ(plain.selected(), 1);
  EXPECT_FALSE(plain.FollowSelected());
  EXPECT_EQ(plain.hist_top(), 0);
  EXPECT_EQ(Title(plain), " None");
}

TEST(HelpNavigatorTest, MousePositionSelectsTheReferenceUnderIt) {
  const HelpFile file = ChainFile();
  HelpNavigator nav(file, 1, 64);  // line 2 reads "a b c"
  EXPECT_TRUE(nav.SelectAt(2, 4));
  EXPECT_EQ(nav.selected(), 3);
  EXPECT_FALSE(nav.SelectAt(2, 3));  // the blank between b and c
  EXPECT_FALSE(nav.SelectAt(0, 0));
  EXPECT_EQ(nav.selected(), 3);
}

}  // namespace
}  // namespace nork
