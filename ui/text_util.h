// Texts with a highlighted letter: "~X~" marks the letter that Alt + X (and,
// where the control allows, X alone) activates.
#pragma once

#include <string>
#include <string_view>

namespace nork {

// Length of the text as shown (tildes not counted).
int CStrLen(std::string_view text);
// The upper-case highlighted letter, or 0 when there is none.
char HotKey(std::string_view text);
// True when key (a plain character or an Alt key) selects the hot key of text.
bool MatchesHotKey(std::string_view text, uint16_t key, bool plain_allowed);

}  // namespace nork
