/*
 * Builds, views and compares the fixed 132-character fields. Each maker starts from blanks and
 * copies at most 132 characters over them, and the length stored beside a cut value is cut to 132
 * as well. The views returned point into the caller's field, which must outlive them.
 */
#include "settings/text_types.h"

#include <algorithm>

namespace nork {

Text132 BlankText() {
  return kBlankText;
}

Text132 MakeText(std::string_view value) {
  Text132 text = BlankText();
  std::copy_n(value.begin(), std::min<size_t>(value.size(), kFieldWidth), text.begin());
  return text;
}

TEXT_LINE MakeTextLine(std::string_view value) {
  return TEXT_LINE{MakeText(value),
                   static_cast<int16_t>(std::min<size_t>(value.size(), kFieldWidth))};
}

FILE_SPEC MakeFileSpec(std::string_view name) {
  return FILE_SPEC{static_cast<int16_t>(std::min<size_t>(name.size(), kFieldWidth)),
                   MakeText(name)};
}

std::string_view TextOf(const Text132& text, int length) {
  return std::string_view(text.data(), static_cast<size_t>(std::clamp(length, 0, kFieldWidth)));
}

std::string_view TrimmedText(const Text132& text) {
  // A field of blanks gives an empty view: n stops at 0 before text[n - 1] could be read.
  size_t n = kFieldWidth;
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string_view(text.data(), n);
}

bool operator==(const TEXT_LINE& a, const TEXT_LINE& b) {
  return a.length == b.length && a.text == b.text;
}

bool operator==(const FILE_SPEC& a, const FILE_SPEC& b) {
  return a.length == b.length && a.text == b.text;
}

}  // namespace nork
