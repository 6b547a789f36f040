// Where a line of the run came from: its document and its line number there.
// Locations, the source map and the cross-reference all name lines this way.
#pragma once

#include <cstdint>
#include <string>

#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"

namespace nork {

struct LineOrigin {
  std::string file;  // the document as the settings name it
  int32_t line = 0;  // from 1
};

LineOrigin OriginOfLine(const LINE_RECORD& line);
// The first line of a segment that is not empty.
LineOrigin OriginOfSegment(ST_SEGMENT seg);
// The text of a segment's first line, without its indentation.
std::string FirstLineText(ST_SEGMENT seg);

}  // namespace nork
