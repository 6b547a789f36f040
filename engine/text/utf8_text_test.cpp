#include "engine/text/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace nork {
namespace {

TEST(Utf8TextTest, CharacterLengths) {
  struct Case {
    std::string text;
    size_t length;  // of the character at the start
  };
  const Case cases[] = {
      {"a", 1},
      {"\x01", 1},
      {"\xc3\xa9", 2},          // é
      {"\xe2\x82\xac", 3},      // €
      {"\xf0\x9f\x98\x80", 4},  // U+1F600
      {"\xe9t\xe9", 0},         // é in Latin-1
      {"\xa9", 0},              // a continuation byte alone
      {"\xc3", 0},              // cut short
      {"\xc3t", 0},             // no continuation
      {"\xc0\xaf", 0},          // overlong '/'
      {"\xe0\x80\xaf", 0},      // overlong
      {"\xed\xa0\x80", 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xf5\x80\x80\x80", 0},  // no lead byte
      {"\xe2\x82", 0},          // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8CharacterLength(c.text, 0), c.length) << c.text;
}

// Editors count columns in UTF-16 code units; documents may be Latin-1.
TEST(Utf8TextTest, Utf16ColumnsAndLatin1) {
  struct Case {
    std::string text;
    size_t bytes;  // a prefix of the text
    size_t units;  // its UTF-16 code units
  };
  const Case cases[] = {
      {"abc", 2, 2},
      {"\xc3\xa9t\xc3\xa9", 3, 2},  // a two-byte character counts one
      {"\xf0\x9f\x98\x80x", 4, 2},  // beyond U+FFFF: a surrogate pair
      {"\xe9t\xe9", 2, 2},          // Latin-1 bytes count one each
      {"ab", 10, 2},                // past the end: the whole text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf16Units(c.text, c.bytes), c.units);
    EXPECT_EQ(BytesOfUtf16Units(c.text, c.units), std::min(c.bytes, c.text.size()));
  }
  // Half a surrogate pair does not split the character.
  EXPECT_EQ(BytesOfUtf16Units("\xf0\x9f\x98\x80x", 1), 4u);
  EXPECT_EQ(Utf8Text("caf\xe9 \xc3\xa9"), "caf\xc3\xa9 \xc3\xa9");
}

}  // namespace
}  // namespace nork
