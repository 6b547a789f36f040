// The help compiler: turns a readable help source into a help file image.
//
// The source, line by line:
//   ; text            a comment line (only with the ';' in column 1)
//   .topic NAME [CONTEXT ...]
//                     starts a topic; NAME (letters, digits, '_', '-') is what
//                     cross references may call it by; each CONTEXT (0..65535)
//                     is a help context that shows it. A topic without a context
//                     gets a free one from 1000 on, so it can be reached by
//                     cross references only.
//   the next line     the topic's title (required), shown underlined
//   text lines        consecutive lines form one wrapped paragraph
//   " text"           lines beginning with a blank form one unwrapped
//                     paragraph, each shown as written
//   empty line        ends a paragraph and shows as one empty line
// In text, {shown text:TARGET} is a cross reference to the topic named TARGET
// or to the help context TARGET; "{{" and "}}" stand for the braces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/help/help_file.h"

namespace nork {

struct HelpSourceError {
  int line = 0;  // from 1
  std::string reason;
};

struct HelpCompileResult {
  HelpFileImage image;                  // complete only when errors is empty
  std::vector<HelpSourceError> errors;  // in line order
};

// Free contexts for topics without one are taken from here upwards.
inline constexpr int kFirstFreeHelpContext = 1000;

HelpCompileResult CompileHelpSource(std::string_view source);

}  // namespace nork
