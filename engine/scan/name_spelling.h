// The name of a command line as its author spelled it: the text between the
// command characters, up to the option marker, with runs of blanks made one.
// Names are compared after reduction to their name characters in upper case;
// the spelling is what tools show and what tells two spellings of one name
// apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan/stub_tables.h"
#include "settings/settings.h"

namespace nork {

// The spelling of the command segment's first line. When the name goes on in
// continuation lines, or the line is no command line of these settings, the
// reduced name is returned instead.
std::string NameSpelling(ST_SEGMENT command, SP_STRING name, const SETTINGS& settings);
// The same without a string of its own: the spelling made in `room`, or the
// reduced name where the string package holds it.
std::string_view NameSpellingIn(ST_SEGMENT command, SP_STRING name, const SETTINGS& settings,
                                Text132& room);

// The name characters of text in upper case, as command lines are compared.
std::string ReducedName(std::string_view text);

// Where a command's name stands: on each line that adds name characters to
// it, the text from its first name character to its last (offsets into that
// line's text), the lines as the scan joins them. `lines` are the command
// line and its continuation lines, each from its first character that is not
// blank, as the store keeps them. The first line's option marker ends the
// name for the continuation lines too when `marker_ends_name` (a stub that
// opens between stubs); a slot's continuation lines, and those of a stub
// opened inside a QUICK stub, go on with the name until a line of them
// carries the marker. The first `skip` name characters are passed over (the
// END string of an END line).
struct NamePlace {
  size_t line = 0;  // index into lines
  size_t begin = 0;
  size_t end = 0;
};
std::vector<NamePlace> NamePlaces(const std::vector<std::string_view>& lines,
                                  const SETTINGS& settings, bool marker_ends_name, size_t skip = 0);

// The same for a record's command as the store holds it: a stub's, a slot's,
// or an end record's (`end_line`: past the END string). `line` counts the
// lines of the command from 0.
std::vector<NamePlace> NamePlacesOf(const STUB& stub, const SETTINGS& settings);
std::vector<NamePlace> NamePlacesOf(const SLOT& slot, const SETTINGS& settings, bool end_line);

}  // namespace nork
