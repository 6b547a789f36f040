#include "settings/content_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nork {
namespace {

ContentDigest DigestOf(HashKind kind, std::string_view bytes) {
  ContentDigest digest(kind);
  digest.Add(bytes);
  return digest;
}

// A file's digest does not depend on how its bytes reach it: read or written
// through buffers of any size, in any number of pieces.
TEST(ContentDigestTest, PiecesGiveTheDigestOfTheWhole) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz\n\xe9\x01";
  for (const HashKind kind : {HashKind::kWord, HashKind::kFnv1a}) {
    const ContentDigest whole = DigestOf(kind, text);
    EXPECT_EQ(whole.size, static_cast<int64_t>(text.size()));
    for (size_t i = 0; i <= text.size(); ++i) {
      for (size_t j = i; j <= text.size(); ++j) {
        ContentDigest pieces(kind);
        pieces.Add(std::string_view(text).substr(0, i));
        pieces.Add(std::string_view(text).substr(i, j - i));
        pieces.Add(std::string_view(text).substr(j));
        ASSERT_EQ(pieces, whole) << "pieces at " << i << " and " << j;
      }
    }
  }
}

// Edits that keep most bytes: zero bytes added at the end, words swapped, a
// bit flipped, a byte moved across a word's end. Every text gets a hash of
// its own, and the same bytes hashed two ways are not the same digest.
TEST(ContentDigestTest, NearTextsDiffer) {
  const std::vector<std::string> texts = {
      std::string(),         std::string(1, '\0'),
      std::string(2, '\0'),  std::string(8, '\0'),
      std::string(9, '\0'),  "a",
      std::string("a\0", 2), "b",
      "abcdefgh12345678",    "12345678abcdefgh",
      "abcdefgh12345679",    "abcdefg h12345678",
      "abcdefgh1234567",
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_NE(DigestOf(HashKind::kWord, texts[i]).hash, DigestOf(HashKind::kWord, texts[j]).hash)
          << i << " and " << j;
    }
  }
  EXPECT_NE(DigestOf(HashKind::kWord, "a"), DigestOf(HashKind::kFnv1a, "a"));
}

// Maps keep these values: a change of either hash would take every module
// that an earlier run wrote for an edited one.
TEST(ContentDigestTest, HashesKeepTheirValues) {
  EXPECT_EQ(HashText(ContentDigest(HashKind::kFnv1a).hash), "cbf29ce484222325");
  EXPECT_EQ(HashText(DigestOf(HashKind::kFnv1a, "a").hash), "af63dc4c8601ec8c");
  EXPECT_EQ(HashText(DigestOf(HashKind::kWord, "").hash), "fff20d27e1a71c66");
  EXPECT_EQ(HashText(DigestOf(HashKind::kWord, "hello, world\n").hash), "94252bf9ab3bb2e2");
  // Long enough for the steps of several words at a time.
  std::string long_text;
  for (int i = 0; i < 100; ++i) long_text += static_cast<char>('!' + (i * 7) % 90);
  EXPECT_EQ(HashText(DigestOf(HashKind::kWord, long_text).hash), "901f647246d0d07f");
}

}  // namespace
}  // namespace nork
