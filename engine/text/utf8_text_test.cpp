#include "engine/text/utf8_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nork
