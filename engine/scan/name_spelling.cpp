#include "engine/scan/name_spelling.h"

#include "engine/text/segment_store.h"

namespace nork {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Positions a+1.. of the line, past the command characters, up to the right
// bracket or the option marker; blanks collapsed and trimmed.
std::string SpellingOf(const LINE_RECORD& line, const SETTINGS& settings) {
  const std::string_view text(line.text.data(), static_cast<size_t>(line.length));
  const size_t a = static_cast<size_t>(settings.LEFT_COMMENT.length);
  const size_t b = static_cast<size_t>(settings.RIGHT_COMMENT.length);
  if (text.size() < a + b) return {};
  std::string_view inner = text.substr(a, text.size() - a - b);
  if (line.marker_position > 0 && static_cast<size_t>(line.marker_position) > a) {
    inner = inner.substr(0, static_cast<size_t>(line.marker_position) - 1 - a);
  }
  while (!inner.empty() && (inner.front() == settings.COMMAND_CHAR || IsBlank(inner.front()))) {
    inner.remove_prefix(1);
  }
  while (!inner.empty() && (inner.back() == settings.COMMAND_CHAR || IsBlank(inner.back()))) {
    inner.remove_suffix(1);
  }
  std::string spelling;
  for (const char c : inner) {
    if (IsBlank(c)) {
      if (!spelling.empty() && spelling.back() != ' ') spelling += ' ';
    } else {
      spelling += c;
    }
  }
  return spelling;
}

}  // namespace

std::string ReducedName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if (IsNameChar(c)) name += UP_CASE(c);
  }
  return name;
}

std::string NameSpelling(ST_SEGMENT command, SP_STRING name, const SETTINGS& settings) {
  const std::string reduced(SP_VIEW(name));
  if (ST_EMPTY_SEG(command)) return reduced;
  LINE_RECORD line{};
  ST_READ_LN(command.first, line);
  std::string spelling = SpellingOf(line, settings);
  return ReducedName(spelling) == reduced ? spelling : reduced;
}

}  // namespace nork
