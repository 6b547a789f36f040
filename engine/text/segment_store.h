// The segment store: the lines of stubs kept in NORK_SEG.TMP as 140-byte
// records (record k at offset 140 * k, record 0 never written), or all in
// memory in the same layout, known to their users as segments of
// consecutive records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text/source_file_table.h"
#include "settings/text_types.h"

namespace nork {

inline constexpr int16_t kMaxStoredLines = 30'000;
inline constexpr size_t kRecordSize = 140;  // bytes of one record in NORK_SEG.TMP

// Records first..last; the empty segment is (0, -1).
struct ST_SEGMENT {
  int16_t first;
  int16_t last;
};
inline constexpr ST_SEGMENT kEmptySegment{0, -1};

void ST_INIT();  // creates NORK_SEG.TMP in the current directory
// A store without a file: every record stays in memory until ST_DONE, so
// that it can be read after the directory's lock is given up (a store kept
// between an analysis and the expansions asked of it).
void ST_INIT_IN_MEMORY();
void ST_DONE();  // closes and erases it
// Writes every record stored so far to NORK_SEG.TMP; the records are held in
// a buffer until then. A failed write is the disk-full stop. Nothing to do
// for a store in memory.
void ST_FLUSH();
// The store file, created in the current directory.
inline constexpr const char* kSegmentStoreName = "NORK_SEG.TMP";
void ST_INIT_SEG(ST_SEGMENT& seg);
int16_t ST_NUMBER_OF_LINES(ST_SEGMENT seg);
bool ST_EMPTY_SEG(ST_SEGMENT seg);
void ST_PUT_SEG(const LINE_RECORD& line, ST_SEGMENT& seg);
void ST_PUT_LN(const LINE_RECORD& line, ST_SEGMENT& seg);
// The same for a line as it was read: the record FT_FILL_LN would make of it.
void ST_PUT_LN(const SOURCE_LINE& source, ST_SEGMENT& seg);
// Reading: the store has one cursor. ST_GET_FIRST_LN sets it to a segment and
// ST_GET_LN moves it on, so do not nest reads: reading another segment in
// between (ST_GET_FIRST_LN again) loses the place in the first.
// Reads the first record of seg with a marker position; line id 0 when none.
void ST_GET_FIRST_LN(ST_SEGMENT seg, LINE_RECORD& line);
// True when a record of seg has a marker position; the cursor stays.
bool ST_ANY_MARKER(ST_SEGMENT seg);
// The next record of the cursor segment; line id 0 past its end.
void ST_GET_LN(LINE_RECORD& line);
int32_t ST_GET_LINE_ID(ST_SEGMENT seg);
void ST_GET_FILE_SPEC(ST_SEGMENT seg, FILE_SPEC& spec);
int16_t ST_GET_INDENT(ST_SEGMENT seg);
int16_t ST_GET_LENGTH(ST_SEGMENT seg);
void ST_GET_LINE_RANGE(ST_SEGMENT seg, int32_t& first_line, int32_t& last_line);
// The line ids of a non-empty segment's first and last records, read once
// where the two stand together in memory.
void ST_GET_LINE_ID_RANGE(ST_SEGMENT seg, int32_t& first_id, int32_t& last_id);
void ST_WRITE_SEG(ST_SEGMENT seg, int16_t indent, int16_t target);
// The number of records stored so far.
int32_t ST_RECORDS();
// Record k of the store (1..records stored), whatever its marker; leaves the
// cursor alone.
void ST_READ_LN(int32_t record, LINE_RECORD& line);
// The line id of record k alone, read as ST_READ_LN reads it.
int32_t ST_READ_LINE_ID(int32_t record);
// The line ids of the segment's records in order, as ST_READ_LINE_ID reads
// each, into `ids` (cleared first); read in the runs of records that stand
// together in memory.
void ST_READ_LINE_IDS(ST_SEGMENT seg, std::vector<int32_t>& ids);

}  // namespace nork
