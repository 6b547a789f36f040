#include "engine/text/string_package.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/text/report.h"
#include "platform/memory.h"
#include "settings/file_access.h"

namespace nork {
namespace {

// Position p of the space lives at g_space[p - 1]; positions 1..g_used are
// occupied. The space is obtained by the first SP_INIT and kept for the rest
// of the process, so that later runs reuse it.
std::unique_ptr<char[]> g_space;
int32_t g_used = 0;
platform::FillBacking g_space_backing;  // memory comes ahead of the names
TEXT_LINE g_buffer{BlankText(), 0};

int32_t Length(SP_STRING s) {
  return std::max<int32_t>(0, s.last - s.first + 1);
}

// True when every position of s lies inside the occupied part of the space.
bool Occupied(SP_STRING s) {
  return s.first >= 1 && s.last <= g_used;
}

}  // namespace

void SP_INIT() {
  // Not zero-filled: a position is written before it is occupied.
  if (!g_space) {
    g_space = std::make_unique_for_overwrite<char[]>(kStringSpaceSize);
    g_space_backing.Reset(g_space.get(), kStringSpaceSize);
  }
  g_used = 0;
  g_buffer = TEXT_LINE{BlankText(), 0};
}

void SP_INIT_STR(SP_STRING& s) {
  s = kEmptyString;
}

void SP_ADD_CHAR(char c, SP_STRING& s) {
  if (g_used >= kStringSpaceSize) StopParameterFailure("SP-ADD-CHAR: ");
  const int32_t position = g_used + 1;
  if (s.first != 0 && s.last != position - 1) StopSystemFailure("SP-ADD-CHAR: ");
  g_space_backing.Reach(static_cast<size_t>(position));
  g_space[position - 1] = c;
  g_used = position;
  if (s.first == 0) s.first = position;
  s.last = position;
}

void SP_CONC_STR(SP_STRING& s, SP_STRING t) {
  if (s.first == 0) {
    s = t;
    return;
  }
  if (t.first == 0) return;
  if (s.last + 1 != t.first) StopSystemFailure("SP-CONC-STR: ");
  s.last = t.last;
}

bool SP_EQUAL_STR(SP_STRING a, SP_STRING b) {
  return SP_VIEW(a) == SP_VIEW(b);
}

// A string longer than the 132 positions of a line is cut after 132.
void SP_EXTR_STR(SP_STRING s, TEXT_LINE& line) {
  line.text = BlankText();
  line.length = 0;
  if (s.first == 0) return;
  if (s.last > g_used || s.first < 0) StopSystemFailure("SP_EXTR_STR: ");
  const std::string_view chars = SP_VIEW(s).substr(0, kFieldWidth);
  std::memcpy(line.text.data(), chars.data(), chars.size());
  line.length = static_cast<int16_t>(chars.size());
}

char SP_GET_CHAR(int16_t i, SP_STRING s) {
  const std::string_view chars = SP_VIEW(s);
  if (i <= 0 || static_cast<size_t>(i) > chars.size()) return '\0';
  return chars[static_cast<size_t>(i) - 1];
}

int16_t SP_LENGTH_STR(SP_STRING s) {
  return static_cast<int16_t>(std::min(Length(s), 32767));
}

// The characters are appended as SP_ADD_CHAR appends them one by one, in one
// copy; a buffer that does not fit stops the run as SP_ADD_CHAR would.
void SP_BUFFER_TO_STR(SP_STRING& s) {
  SP_INIT_STR(s);
  const int32_t length = g_buffer.length;
  if (length == 0) return;
  if (g_used + length > kStringSpaceSize) StopParameterFailure("SP-ADD-CHAR: ");
  g_space_backing.Reach(static_cast<size_t>(g_used + length));
  std::memcpy(g_space.get() + g_used, g_buffer.text.data(), static_cast<size_t>(length));
  s = SP_STRING{g_used + 1, g_used + length};
  g_used += length;
}

void SP_ADD_BUFFER_CHAR(char c) {
  if (g_buffer.length >= kFieldWidth) {
    StopWithLine("SP_ADD_BUFFER_CHAR system failure...Call maintenance");
  }
  g_buffer.text[static_cast<size_t>(g_buffer.length)] = c;
  ++g_buffer.length;
}

void SP_ADD_BUFFER_TEXT(std::string_view text) {
  if (text.size() > static_cast<size_t>(kFieldWidth - g_buffer.length)) {
    StopWithLine("SP_ADD_BUFFER_CHAR system failure...Call maintenance");
  }
  std::memcpy(g_buffer.text.data() + g_buffer.length, text.data(), text.size());
  g_buffer.length = static_cast<int16_t>(g_buffer.length + static_cast<int16_t>(text.size()));
}

char SP_GET_BUFFER_CHAR(int16_t i) {
  if (i < 1 || i > g_buffer.length) return '\0';
  return g_buffer.text[static_cast<size_t>(i) - 1];
}

void SP_CLEAR_BUFFER() {
  g_buffer.length = 0;
}

// A descriptor that reaches outside the occupied space views no characters.
std::string_view SP_VIEW(SP_STRING s) {
  if (Length(s) == 0 || !Occupied(s)) return {};
  return std::string_view(g_space.get() + (s.first - 1), static_cast<size_t>(Length(s)));
}

}  // namespace nork
