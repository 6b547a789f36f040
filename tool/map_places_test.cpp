/*
 * Table-driven checks of how places are cut out of a line of text and how numbers and MODULE:LINE
 * arguments are read. A helper walks a line from place to place and flattens each one to a string,
 * so a row can compare its whole result at once. Nothing here reads a source map or touches the
 * disk.
 */
#include "tool/map_places.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nork {
namespace {

// Every place of a line as "PATH|LINE|COLUMN".
std::vector<std::string> Places(std::string_view text) {
  std::vector<std::string> found;
  for (std::optional<Place> p = NextPlace(text, 0); p; p = NextPlace(text, p->end)) {
    // The span has to open with the path itself, so `begin` stands on the path's first character
    // and not on the blank, bracket or quote in front of it.
    EXPECT_EQ(text.substr(p->begin, p->end - p->begin).find(p->path), 0u);
    found.push_back(std::string(p->path) + "|" + std::string(p->line) + "|" +
                    std::string(p->column));
  }
  return found;
}

struct PlaceRow {
  std::string text;
  std::vector<std::string> places;
};

TEST(NextPlaceTest, FindsThePlacesThatToolsWrite) {
  // Long enough that a search going back over the text for each character would need billions of
  // steps instead of one pass.
  const std::string long_word(100000, 'w');
  const PlaceRow rows[] = {
      {"fib.c:12: error: x", {"fib.c|12|"}},
      {"src/eval.c:28:43: error", {"src/eval.c|28|43"}},
      {"(see fib.c:3) and stdio.h:3", {"fib.c|3|", "stdio.h|3|"}},
      {"In file included from ../src/eval.c:5,", {"../src/eval.c|5|"}},
      {"'a.c:7' \"b.c:8\" `c.c:9` [d.c:10]", {"a.c|7|", "b.c|8|", "c.c|9|", "d.c|10|"}},
      {"a.c:1:x b.c:2:", {"a.c|1|", "b.c|2|"}},
      {"a.c:1a", {"a.c|1|"}},
      {"\tat eval_var (n=0x0) at eval.c:182", {"eval.c|182|"}},
      {"x=a.c:3 a.c:b.c:4 fib.c: fib.c:x :5", {"x=a.c|3|"}},
      {"a.c:99999999999999999999999:77777777777777777777",
       {"a.c|99999999999999999999999|77777777777777777777"}},
      {long_word, {}},
      {long_word + ":1 " + long_word + ":", {long_word + "|1|"}},
      {std::string(30000, ':') + "a.c:2", {}},
      {"", {}},
  };
  for (const PlaceRow& row : rows) {
    // The message is cut to 60 characters because some rows are tens of thousands long.
    EXPECT_EQ(Places(row.text), row.places) << row.text.substr(0, 60);
  }
}

TEST(NextPlaceTest, NumbersAndLocateArguments) {
  EXPECT_EQ(DecimalNumber("0"), 0);
  EXPECT_EQ(DecimalNumber("9223372036854775807"), std::numeric_limits<int64_t>::max());
  // One above the largest int64_t, far above it, no digits at all, and a character that is not a
  // digit.
  for (const char* bad : {"9223372036854775808", "123456789012345678901234567890", "", "1x"}) {
    EXPECT_EQ(DecimalNumber(bad), std::nullopt) << bad;
  }
  struct Row {
    const char* argument;
    bool valid;
    const char* module;
    std::optional<int64_t> line;
  };
  const Row rows[] = {
      {"fib.c:12", true, "fib.c", 12},
      {"src/main file.c:3", true, "src/main file.c", 3},
      {"a:b.c:4", true, "a:b.c", 4},
      {"fib.c:1234567890123", true, "fib.c", 1234567890123},
      {"fib.c:99999999999999999999", true, "fib.c", std::nullopt},
      {"fib.c", false, "", std::nullopt},
      {"fib.c:", false, "", std::nullopt},
      {":12", false, "", std::nullopt},
      {"fib.c:12:3x", false, "", std::nullopt},
      {"fib.c:-1", false, "", std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<LocatePlace> place = ParseLocatePlace(row.argument);
    ASSERT_EQ(place.has_value(), row.valid) << row.argument;
    if (!place) continue;
    EXPECT_EQ(place->module, row.module);
    EXPECT_EQ(place->line, row.line) << row.argument;
  }
}

}  // namespace
}  // namespace nork
