// The options of one stub or slot: nine flags and three strings. The default
// record has every flag false and every string empty.
#pragma once

#include "engine/text/string_package.h"

namespace nork {

struct OPTIONS {
  bool QUICK_FLAG;     // stub ends at a blank line
  bool MULTIPLE_FLAG;  // slot takes several stubs
  bool OPTIONAL_FLAG;  // slot may stay empty
  bool OVERRULE_FLAG;
  bool LEADER_FLAG;     // twin goes first
  bool TRAILER_FLAG;    // twin goes last
  bool SEPARATOR_FLAG;  // twin goes between the others
  bool DEFAULT_FLAG;    // twin used only when alone
  bool LINENUMBER_FLAG;
  SP_STRING INDENT_VALUE;   // upper case, begins with ON or OFF
  SP_STRING FILE_NAME;      // case kept; makes the stub a main stub
  SP_STRING COMMENT_VALUE;  // upper case, begins with ON or OFF
};

// Inline and constant, so that a new record's options cost a few stores.
constexpr OPTIONS DefaultOptions() {
  OPTIONS options{};
  options.INDENT_VALUE = kEmptyString;
  options.FILE_NAME = kEmptyString;
  options.COMMENT_VALUE = kEmptyString;
  return options;
}

}  // namespace nork
