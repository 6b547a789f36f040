// The string package: one append-only space of 65,000 characters that holds
// every name and option value of a run, known to its users by descriptors,
// and the collecting buffer in which a name is gathered before it becomes a
// string. Calls that break the package's invariants stop the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/text_types.h"

namespace nork {

inline constexpr int32_t kStringSpaceSize = 65'000;

// Positions first..last of the space; the empty string is (0, -1). A first
// of 0 means the string has no characters yet.
struct SP_STRING {
  int32_t first;
  int32_t last;
};
inline constexpr SP_STRING kEmptyString{0, -1};

void SP_INIT();  // obtains the space (use count 0) and empties the buffer
void SP_INIT_STR(SP_STRING& s);
void SP_ADD_CHAR(char c, SP_STRING& s);
void SP_CONC_STR(SP_STRING& s, SP_STRING t);
bool SP_EQUAL_STR(SP_STRING a, SP_STRING b);
void SP_EXTR_STR(SP_STRING s, TEXT_LINE& line);
char SP_GET_CHAR(int16_t i, SP_STRING s);  // NUL outside 1..length
// Inline: asked of every option value and name the generator passes.
inline bool SP_EMPTY_STR(SP_STRING s) {
  return s.last - s.first + 1 <= 0;
}
int16_t SP_LENGTH_STR(SP_STRING s);
void SP_BUFFER_TO_STR(SP_STRING& s);
void SP_ADD_BUFFER_CHAR(char c);
// Appends every character of `text`, as SP_ADD_BUFFER_CHAR does one by one.
void SP_ADD_BUFFER_TEXT(std::string_view text);
char SP_GET_BUFFER_CHAR(int16_t i);  // NUL outside 1..buffer length
void SP_CLEAR_BUFFER();

// The characters of s, valid for the rest of the run (for hashing names).
std::string_view SP_VIEW(SP_STRING s);

}  // namespace nork
