/*
 * Writes the options set on a record as one line of text, separated by blanks, with each value
 * directly after its keyword.
 */
#include "engine/scan/option_table.h"

namespace nork {

std::string OptionsText(const OPTIONS& o) {
  std::string text;
  ForEachSetOption(o, [&](const OptionKeyword& keyword) {
    if (!text.empty()) text += ' ';
    text += keyword.name;
    // A flag row has a null field pointer, so it must leave before the field is read.
    if (keyword.value == OptionValue::kFlag) return;
    const std::string_view value = SP_VIEW(o.*keyword.field);
    if (keyword.value == OptionValue::kQuoted) {
      text.append(" \"").append(value).append("\"");
    } else {
      text.append(" ").append(value);
    }
  });
  return text;
}

}  // namespace nork
