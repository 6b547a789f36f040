/*
 * Scans texts for tildes: one count skips them, and key matching compares the letter after the
 * first tilde with the pressed key, both in upper case.
 */
#include "ui/text_util.h"

#include "ui/event.h"

namespace nork {

int CStrLen(std::string_view text) {
  int n = 0;
  for (char c : text)
    if (c != '~') ++n;
  return n;
}

char HotKey(std::string_view text) {
  const size_t p = text.find('~');
  // A tilde that ends the text marks no letter, so it also gives 0.
  if (p == std::string_view::npos || p + 1 >= text.size()) return 0;
  const char c = text[p + 1];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool MatchesHotKey(std::string_view text, uint16_t key, bool plain_allowed) {
  const char hot = HotKey(text);
  if (hot == 0) return false;
  if (AltLetter(key) == hot) return true;
  if (!plain_allowed || !IsPrintableKey(key)) return false;
  char c = static_cast<char>(key);
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return c == hot;
}

}  // namespace nork
