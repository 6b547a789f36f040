/*
 * Drives the string space and the collecting buffer through their public calls and checks the
 * exact descriptors, characters and failure messages that result. Space and buffer are shared by
 * the whole process, so the fixture resets both before each test; that is why expected positions
 * can be written as plain numbers counted from 1. Terminal output is caught in a stream, and a
 * call that must stop the run is checked twice, by the StopRun it throws and by the line it leaves
 * there.
 */
#include "engine/text/string_package.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "settings/file_access.h"

namespace nork {
namespace {

class StringPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTerminal(&terminal_);
    SP_INIT();
  }
  // Detaches the stream before the fixture that owns it is destroyed.
  void TearDown() override { SetTerminal(nullptr); }

  // Appends one character at a time, so the result ends at the last used position and can grow
  // only until another string is made. No characters give (0, -1) and use no space.
  static SP_STRING Make(std::string_view chars) {
    SP_STRING s;
    SP_INIT_STR(s);
    for (char c : chars) SP_ADD_CHAR(c, s);
    return s;
  }
  // Goes through a TEXT_LINE, so at most 132 characters come back.
  static std::string Extract(SP_STRING s) {
    TEXT_LINE line;
    SP_EXTR_STR(s, line);
    return std::string(TextOf(line));
  }

  std::ostringstream terminal_;
};

TEST_F(StringPackageTest, EmptyDescriptorExtractsAsBlanks) {
  SP_STRING s;
  SP_INIT_STR(s);
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.last, -1);
  // Starts with old text to show that the line is blanked even though an empty string returns
  // early.
  TEXT_LINE line = MakeTextLine("old contents");
  SP_EXTR_STR(s, line);
  EXPECT_EQ(line.length, 0);
  EXPECT_EQ(line.text, BlankText());
  EXPECT_EQ(SP_LENGTH_STR(s), 0);
  EXPECT_TRUE(SP_EMPTY_STR(s));
}

TEST_F(StringPackageTest, AddCharStartsAtNextFreePositionAndExtends) {
  const SP_STRING a = Make("ab");
  SP_STRING b = Make("xyz");
  EXPECT_EQ(a.first, 1);
  EXPECT_EQ(a.last, 2);
  EXPECT_EQ(b.first, 3);
  EXPECT_EQ(b.last, 5);
  // b still ends at the last used position, 5, so the character goes to 6 and b becomes 3..6.
  SP_ADD_CHAR('!', b);
  EXPECT_EQ(Extract(b), "xyz!");
  EXPECT_EQ(Extract(a), "ab");
  EXPECT_EQ(SP_VIEW(b), "xyz!");
}

TEST_F(StringPackageTest, AppendingToAnEarlierStringStops) {
  SP_STRING a = Make("ab");
  // Takes position 3. The next append would go to 4, but a ends at 2, so it can no longer grow.
  Make("c");
  EXPECT_THROW(SP_ADD_CHAR('x', a), StopRun);
  EXPECT_EQ(terminal_.str(), "SP-ADD-CHAR: System Failure... Call maintenance.\n");
}

TEST_F(StringPackageTest, ConcatenationRules) {
  SP_STRING empty;
  SP_INIT_STR(empty);
  const SP_STRING a = Make("ab");
  const SP_STRING b = Make("cd");

  SP_STRING s = empty;
  SP_CONC_STR(s, a);  // onto an empty string: a copy of the other descriptor
  EXPECT_EQ(s.first, a.first);
  EXPECT_EQ(s.last, a.last);
  SP_CONC_STR(s, empty);  // joining an empty string changes nothing
  EXPECT_EQ(Extract(s), "ab");
  SP_CONC_STR(s, b);  // neighbours become one string
  EXPECT_EQ(Extract(s), "abcd");

  // b is 3..4 and a is 1..2: joining needs the second string to start at 5, so the order of
  // neighbours matters.
  SP_STRING late = b;
  EXPECT_THROW(SP_CONC_STR(late, a), StopRun);
  EXPECT_EQ(terminal_.str(), "SP-CONC-STR: System Failure... Call maintenance.\n");
}

TEST_F(StringPackageTest, SpaceHoldsExactly65000Characters) {
  SP_STRING s;
  SP_INIT_STR(s);
  for (int i = 0; i < kStringSpaceSize; ++i) SP_ADD_CHAR('a', s);
  EXPECT_EQ(s.last, kStringSpaceSize);
  SP_STRING t;
  SP_INIT_STR(t);
  // t is empty, so only the capacity check can stop this call, hence the Parameter message.
  EXPECT_THROW(SP_ADD_CHAR('b', t), StopRun);
  EXPECT_EQ(terminal_.str(), "SP-ADD-CHAR: Parameter Failure... Call maintenance.\n");

  SP_INIT();  // a new run starts with an empty space
  EXPECT_EQ(Make("z").first, 1);
}

TEST_F(StringPackageTest, ExtractingBeyondTheUsedSpaceStops) {
  Make("abc");
  // Positions 1..3 are occupied, so 2..4 reaches one too far.
  EXPECT_THROW(Extract(SP_STRING{2, 4}), StopRun);
  EXPECT_EQ(terminal_.str(), "SP_EXTR_STR: System Failure... Call maintenance.\n");
}

TEST_F(StringPackageTest, ExtractingALongStringKeepsTheFirst132) {
  const SP_STRING s = Make(std::string(140, 'q'));
  EXPECT_EQ(SP_LENGTH_STR(s), 140);
  EXPECT_EQ(Extract(s), std::string(132, 'q'));
}

TEST_F(StringPackageTest, GetCharGivesNulOutsideTheString) {
  const SP_STRING s = Make("abc");
  SP_STRING empty;
  SP_INIT_STR(empty);
  struct Case {
    int16_t i;
    SP_STRING s;
    char want;
  };
  const Case cases[] = {{1, s, 'a'},   {3, s, 'c'},  {0, s, '\0'},
                        {-1, s, '\0'}, {4, s, '\0'}, {1, empty, '\0'}};
  for (const Case& c : cases) {
    EXPECT_EQ(SP_GET_CHAR(c.i, c.s), c.want) << "position " << c.i;
  }
}

TEST_F(StringPackageTest, EqualityIsExactAndLengthSensitive) {
  const SP_STRING abc = Make("abc");
  // A second copy at 4..6: equality compares characters, not descriptors.
  const SP_STRING abc2 = Make("abc");
  const SP_STRING upper = Make("aBc");
  const SP_STRING longer = Make("abcd");
  SP_STRING e1, e2;
  SP_INIT_STR(e1);
  SP_INIT_STR(e2);
  EXPECT_TRUE(SP_EQUAL_STR(abc, abc2));
  EXPECT_FALSE(SP_EQUAL_STR(abc, upper));
  EXPECT_FALSE(SP_EQUAL_STR(abc, longer));
  EXPECT_FALSE(SP_EQUAL_STR(longer, abc));
  EXPECT_TRUE(SP_EQUAL_STR(e1, e2));
  EXPECT_FALSE(SP_EQUAL_STR(e1, abc));
}

TEST_F(StringPackageTest, BufferCollectsAndBecomesAString) {
  SP_CLEAR_BUFFER();
  for (char c : std::string_view("NAME")) SP_ADD_BUFFER_CHAR(c);
  EXPECT_EQ(SP_GET_BUFFER_CHAR(1), 'N');
  EXPECT_EQ(SP_GET_BUFFER_CHAR(4), 'E');
  EXPECT_EQ(SP_GET_BUFFER_CHAR(5), '\0');
  EXPECT_EQ(SP_GET_BUFFER_CHAR(0), '\0');
  SP_STRING s = Make("old");
  // The old characters keep positions 1..3 although s lets go of them, so NAME lands at 4..7.
  SP_BUFFER_TO_STR(s);  // starts afresh, the buffer stays
  EXPECT_EQ(Extract(s), "NAME");
  EXPECT_EQ(s.first, 4);
  EXPECT_EQ(SP_GET_BUFFER_CHAR(1), 'N');
  SP_CLEAR_BUFFER();
  EXPECT_EQ(SP_GET_BUFFER_CHAR(1), '\0');
}

TEST_F(StringPackageTest, BufferHolds132Characters) {
  SP_CLEAR_BUFFER();
  for (int i = 0; i < kFieldWidth; ++i) SP_ADD_BUFFER_CHAR('x');
  EXPECT_EQ(SP_GET_BUFFER_CHAR(132), 'x');
  EXPECT_THROW(SP_ADD_BUFFER_CHAR('y'), StopRun);
  EXPECT_EQ(terminal_.str(), "SP_ADD_BUFFER_CHAR system failure...Call maintenance\n");
}

}  // namespace
}  // namespace nork
