/*
 * Turns line records into owned strings and numbers, so results outlive the local records they are
 * read from.
 */
#include "engine/text/line_origin.h"

namespace nork {

LineOrigin OriginOfLine(const LINE_RECORD& line) {
  FILE_SPEC spec{};
  FT_GET_FILE_SPEC(line, spec);
  return LineOrigin{std::string(TextOf(spec)), FT_GET_LINE_NUMBER(line)};
}

LineOrigin OriginOfSegment(ST_SEGMENT seg) {
  LINE_RECORD line{};
  ST_READ_LN(seg.first, line);
  return OriginOfLine(line);
}

std::string FirstLineText(ST_SEGMENT seg) {
  LINE_RECORD line{};
  // As in OriginOfSegment, seg.first is read unconditionally, so seg must not be empty.
  ST_READ_LN(seg.first, line);
  return std::string(TextOf(line.text, line.length));
}

}  // namespace nork
