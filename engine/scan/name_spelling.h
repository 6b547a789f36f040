// The name of a command line as its author spelled it: the text between the
// command characters, up to the option marker, with runs of blanks made one.
// Names are compared after reduction to their name characters in upper case;
// the spelling is what tools show and what tells two spellings of one name
// apart.
#pragma once

#include <string>

#include "engine/scan/stub_tables.h"
#include "settings/settings.h"

namespace nork {

// The spelling of the command segment's first line. When the name goes on in
// continuation lines, or the line is no command line of these settings, the
// reduced name is returned instead.
std::string NameSpelling(ST_SEGMENT command, SP_STRING name, const SETTINGS& settings);

// The name characters of text in upper case, as command lines are compared.
std::string ReducedName(std::string_view text);

}  // namespace nork
