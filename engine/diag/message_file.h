// The message file NORK_MSG.DAT: the texts of the diagnostics, one record per
// location tag. A record starts a line: two free characters, the tag up to a
// colon, one skipped character, then the text up to a percent sign (line ends
// inside the text are dropped); the rest of that line is skipped. An '@' in a
// text stands for the diagnostic's argument.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/diag/diagnostics.h"
#include "settings/text_reader.h"
#include "settings/text_types.h"

namespace nork {

inline constexpr int kMessageRecords = 35;
inline constexpr int kMessageTextWidth = 131;

using LocationTag = std::array<char, kTagWidth>;

struct MESSAGE_RECORD {
  Text132 text;  // blanks after the last text character
  LocationTag tag;
  int16_t count;  // text characters + 1
};

// The records read, in file order; records 1..loaded count.
struct MessageTable {
  std::array<MESSAGE_RECORD, kMessageRecords> records;
  int loaded = 0;
};

// Blank-padded to 25 characters; a longer tag is cut.
LocationTag MakeTag(std::string_view tag);

// Reads records to the end of the file, keeping the first 35. The reader
// never fails on a file outside the format: a line without a colon is not a
// record and is passed over; a tag is cut at 25 characters and a text at 131;
// a text without its percent sign runs to the end of the file.
void ReadMessageFile(TextReader& file, MessageTable& table);

// The last loaded record with exactly this tag, or nullptr.
const MESSAGE_RECORD* FindMessage(const MessageTable& table, const LocationTag& tag);

// "$NORK_DIR/NORK_MSG.DAT". When NORK_DIR is unset: NORK_MSG.DAT beside the
// program, else in ../share/nork relative to it, else "/NORK_MSG.DAT". False
// when the name does not fit the 132 characters of a FILE_SPEC.
bool MessageFileName(FILE_SPEC& spec);

}  // namespace nork
