/*
 * Recovers how a command's name was written, and where it stands, from the command lines kept in
 * the segment store. A spelling is built from the first stored line alone and checked, character
 * by character, against the reduced name; any mismatch falls back to that reduced name. Places are
 * found over every line of the command, by offsets, with a count of name characters to skip that
 * carries on from line to line. The store must still hold the command's lines when either is asked
 * for.
 */
#include "engine/scan/name_spelling.h"

#include <algorithm>
#include <array>

#include "engine/scan/line_recognizer.h"
#include "engine/text/segment_store.h"

namespace nork {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Positions a+1.. of the line, past the command characters, up to the right
// bracket or the option marker; trimmed of blanks and command characters.
std::string_view SpelledPart(const LINE_RECORD& line, const SETTINGS& settings) {
  const std::string_view text(line.text.data(), static_cast<size_t>(line.length));
  const size_t a = static_cast<size_t>(settings.LEFT_COMMENT.length);
  const size_t b = static_cast<size_t>(settings.RIGHT_COMMENT.length);
  // Keeps the unsigned subtraction below from wrapping on a line shorter than both brackets.
  if (text.size() < a + b) return {};
  std::string_view inner = text.substr(a, text.size() - a - b);
  if (line.marker_position > 0 && static_cast<size_t>(line.marker_position) > a) {
    // The marker position counts from 1, so with a left bracket of 2 and the marker at position
    // 10, the 7 characters at positions 3 to 9 remain.
    inner = inner.substr(0, static_cast<size_t>(line.marker_position) - 1 - a);
  }
  while (!inner.empty() && (inner.front() == settings.COMMAND_CHAR || IsBlank(inner.front()))) {
    inner.remove_prefix(1);
  }
  while (!inner.empty() && (inner.back() == settings.COMMAND_CHAR || IsBlank(inner.back()))) {
    inner.remove_suffix(1);
  }
  return inner;
}

// Each character's name character in upper case, '\0' for one that is none.
const std::array<char, 256>& UpperNameChars() {
  static const std::array<char, 256> upper = [] {
    std::array<char, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) {
      const auto ch = static_cast<char>(c);
      table[c] = IsNameChar(ch) ? UP_CASE(ch) : '\0';
    }
    return table;
  }();
  return upper;
}

}  // namespace

std::string ReducedName(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (const char c : text) {
    if (IsNameChar(c)) name += UP_CASE(c);
  }
  return name;
}

std::string NameSpelling(ST_SEGMENT command, SP_STRING name, const SETTINGS& settings) {
  Text132 room;
  return std::string(NameSpellingIn(command, name, settings, room));
}

// The result views either `room` or the string package's text, never the local line record, so
// `room` must outlive it and not be reused meanwhile.
std::string_view NameSpellingIn(ST_SEGMENT command, SP_STRING name, const SETTINGS& settings,
                                Text132& room) {
  const std::string_view reduced = SP_VIEW(name);
  if (ST_EMPTY_SEG(command)) return reduced;
  LINE_RECORD line;
  ST_READ_LN(command.first, line);
  // One pass: runs of blanks become one, written into room as long as a
  // line, while the name characters are compared with the name. A spelling
  // is made only when it reduces to the name.
  static_assert(sizeof room >= sizeof line.text);
  char* const written = room.data();
  const std::array<char, 256>& upper = UpperNameChars();
  size_t n = 0;
  size_t j = 0;  // name characters met
  for (const char c : SpelledPart(line, settings)) {
    if (const char u = upper[static_cast<unsigned char>(c)]; u != '\0') {
      // A differing or surplus name character means this line does not spell the name.
      if (j == reduced.size() || u != reduced[j]) return reduced;
      ++j;
    } else if (IsBlank(c)) {
      // Other characters are kept as written: "Read  the-File" for READTHEFILE gives "Read
      // the-File".
      if (n > 0 && written[n - 1] != ' ') written[n++] = ' ';
      continue;
    }
    written[n++] = c;
  }
  // Too few name characters were met, as when the name goes on in a continuation line.
  if (j != reduced.size()) return reduced;
  return {written, n};
}

std::vector<NamePlace> NamePlaces(const std::vector<std::string_view>& lines,
                                  const SETTINGS& settings, bool marker_ends_name, size_t skip) {
  std::vector<NamePlace> places;
  const auto brackets =
      static_cast<size_t>(settings.LEFT_COMMENT.length + settings.RIGHT_COMMENT.length);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = lines[i];
    // NameSpanOf subtracts the bracket lengths unsigned, so shorter lines must not reach it.
    if (text.size() < brackets) continue;
    const NameSpan span = NameSpanOf(text, settings);
    if (span.rule) continue;
    // A search without a hit gives npos, which is not below span.end, and so counts as no marker,
    // as does a hit inside the right bracket.
    size_t end = text.find(settings.OPTION_MARKER, span.begin);
    const bool marker = end < span.end;
    if (!marker) end = span.end;
    // Starts empty, with begin at end; a line whose name characters are all skipped, or that has
    // none, stays so and is dropped below.
    NamePlace place{i, end, end};
    for (size_t k = span.begin; k < end; ++k) {
      if (!IsNameChar(text[k])) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      place.begin = std::min(place.begin, k);
      place.end = k + 1;
    }
    if (place.begin < place.end) places.push_back(place);
    // Past a marker the lines that follow carry options only.
    if (marker && (i > 0 || marker_ends_name)) break;
  }
  return places;
}

namespace {

std::vector<NamePlace> StoredNamePlaces(ST_SEGMENT command, const SETTINGS& settings,
                                        bool marker_ends_name, size_t skip) {
  if (ST_EMPTY_SEG(command)) return {};
  std::vector<std::string> texts;
  for (int32_t k = command.first; k <= command.last; ++k) {
    LINE_RECORD line{};
    ST_READ_LN(k, line);
    texts.emplace_back(line.text.data(), static_cast<size_t>(std::max<int16_t>(line.length, 0)));
  }
  // The views are taken only once `texts` is complete, since its growth may move the strings. The
  // places returned hold offsets only, so they outlast both vectors.
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  return NamePlaces(lines, settings, marker_ends_name, skip);
}

}  // namespace

std::vector<NamePlace> NamePlacesOf(const STUB& stub, const SETTINGS& settings) {
  return StoredNamePlaces(stub.command, settings, !stub.in_quick_chain, 0);
}

std::vector<NamePlace> NamePlacesOf(const SLOT& slot, const SETTINGS& settings, bool end_line) {
  // The END string is matched against collected name characters, so its length is the number of
  // them to skip: with END, "End Read file" yields the place of "Read file".
  return StoredNamePlaces(slot.command, settings, false,
                          end_line ? static_cast<size_t>(settings.END_STRING.length) : 0);
}

}  // namespace nork
