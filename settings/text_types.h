// The fixed-width text shapes shared by both programs: 132-character fields
// with a separate 16-bit length. Positions after the length hold blanks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nork {

inline constexpr int kFieldWidth = 132;
using Text132 = std::array<char, kFieldWidth>;

// 132 characters, then the length.
struct TEXT_LINE {
  Text132 text;
  int16_t length;
};

// The length, then 132 characters: every file name of both programs.
struct FILE_SPEC {
  int16_t length;
  Text132 text;
};

// 132 blanks; assigned, it is a few stores.
inline constexpr Text132 kBlankText = [] {
  Text132 text{};
  text.fill(' ');
  return text;
}();

Text132 BlankText();
// Blanks, with `value` copied from position 1 (cut at 132).
Text132 MakeText(std::string_view value);
TEXT_LINE MakeTextLine(std::string_view value);
FILE_SPEC MakeFileSpec(std::string_view name);

// Characters 1 to length (a length outside 0..132 is clamped).
std::string_view TextOf(const Text132& text, int length);
inline std::string_view TextOf(const TEXT_LINE& line) {
  return TextOf(line.text, line.length);
}
inline std::string_view TextOf(const FILE_SPEC& spec) {
  return TextOf(spec.text, spec.length);
}
// The field with its trailing blanks removed.
std::string_view TrimmedText(const Text132& text);

bool operator==(const TEXT_LINE& a, const TEXT_LINE& b);
bool operator==(const FILE_SPEC& a, const FILE_SPEC& b);

}  // namespace nork
