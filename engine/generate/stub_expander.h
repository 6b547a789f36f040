// Stub expansion: writes one stub into the open module file, its own stored
// lines in order and, in place of every filled slot, the expansion of the
// filling stub and of all its twins, recursively. Decides the indentation of
// every written line, copies command lines when COMMENT asks for it, writes a
// line-number comment when LINENUMBER asks for it, counts the written lines
// and lists the open slots on the terminal and in the report file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scan/stub_tables.h"
#include "settings/settings.h"

namespace nork {

// The expansion state of one module, shared by every level of its expansion.
// The counts are wide: twins and shared stubs can multiply a module's lines
// far beyond what 16 bits hold.
struct EXPANSION_STATE {
  int32_t extra = 0;  // columns added to the stored indent of each written line
  int64_t open_slots = 0;
  int64_t generated_lines = 0;
  std::string module;                  // its path
  const SETTINGS* settings = nullptr;  // for the spelling of open slots in locations
  // Line directives (`#line N "DOC"`) lead every run of consecutive document
  // lines, in place of the line-number comments.
  bool directives = false;
  bool absolute_paths = false;  // directives name documents by absolute path
  int32_t last_line_id = 0;     // the document line written last; 0 before any
  // The INDENT value asked last and whether it is on: most records carry the
  // value handed down to them, the same string each time.
  SP_STRING indent_value = kEmptyString;
  bool indent_on = false;
};

// Writes r's expansion to the module file. The module generator starts each
// module with extra equal to the indent of the main stub's first command line.
// A slot whose filler (or one of its twins) is already being expanded further
// out would recurse without end; it is treated as an open slot.
void EXPAND_STUB(STUB* r, EXPANSION_STATE& state);

// The words of an open slot as a finding, for a run's locations and for
// nork check alike: "open slot: no stub fills 'NAME'".
std::string OpenSlotText(const SLOT& slot, const SETTINGS& settings);

// Writes the stubs that fill slot q, the filler and its twins in order, each
// at the slot's column, as the expansion of a filled slot begins (the slot's
// own code lines are not written).
void EXPAND_FILLERS(SLOT& q, EXPANSION_STATE& state);

// True when the option value's first two characters are "ON".
bool OptionOn(SP_STRING value);

// The line-number comment "(** Line: n   File: f**)", padded with blanks to
// the command line's length when its text leaves room, cut at 132 characters.
// Only the first 80 characters of the file specification are used.
std::string LineNumberComment(int32_t line_number, std::string_view file_spec,
                              int16_t command_length);

// `#line N "DOC"`: the next line is line N of the document, whose name is
// written as a C string literal.
std::string LineDirective(int32_t line_number, std::string_view document);

}  // namespace nork
