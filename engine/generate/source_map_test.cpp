// Names of the source map: a name reads as the bytes it was made of, whether
// it holds its own text or one in a book, and outlives the book and the
// names it was copied from.
#include "engine/generate/source_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nork {
namespace {

TEST(MapNameTest, NamesInABookKeepTheirBytesAfterTheBook) {
  // Enough names to fill several blocks, one longer than a block's share,
  // and bytes of every value.
  std::vector<std::string> texts = {"", "a", std::string("n\0l\xff", 4), std::string(5000, 'x')};
  for (int i = 0; i < 3000; ++i) texts.push_back("Report counters " + std::to_string(i));
  std::vector<MapName> names;
  {
    MapNameBook book;
    for (const std::string& text : texts) names.push_back(book.Add(text));
  }
  ASSERT_EQ(names.size(), texts.size());
  EXPECT_NE(MapName().str().data(), nullptr);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(names[i], texts[i]) << i;
    EXPECT_EQ(names[i].empty(), texts[i].empty()) << i;
  }
  // A copy shares the text; a name made of the same text alone is equal.
  const MapName copy = names[5];
  names.clear();
  EXPECT_EQ(copy, texts[5]);
  EXPECT_EQ(copy, MapName(texts[5]));
  EXPECT_FALSE(copy.Shares(MapName(texts[5])));
}

}  // namespace
}  // namespace nork
