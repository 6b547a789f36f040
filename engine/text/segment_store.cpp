#include "engine/text/segment_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/report.h"
#include "platform/file_io.h"
#include "platform/memory.h"
#include "settings/file_access.h"

namespace nork {
namespace {

// Byte offsets of a record's fields; 16-bit fields are little-endian.
constexpr size_t kIndentOffset = 132;
constexpr size_t kLengthOffset = 134;
constexpr size_t kLineIdOffset = 136;
constexpr size_t kMarkerOffset = 138;
static_assert(kMarkerOffset + 2 == kRecordSize);

// Records are written in batches and read back in blocks of consecutive
// records, kept in a small cache that drops the block used least recently
// (the expansion of nested stubs comes back to the blocks of the stubs it
// left). Neither buffer is obtained before it is needed nor filled beyond
// what is stored in it.
constexpr int32_t kWriteBatchRecords = 512;
constexpr size_t kWriteBatchBytes = kWriteBatchRecords * kRecordSize;
constexpr int32_t kBlockRecords = 64;
constexpr size_t kBlockBytes = kBlockRecords * kRecordSize;
constexpr size_t kCacheBlocks = 8;
constexpr int32_t kBackedRecords = 128;
static_assert(kWriteBatchRecords % kBackedRecords == 0);

struct CacheBlock {
  int32_t block = -1;   // block number held, -1 for none
  int32_t records = 0;  // records of the block read from the file
  uint32_t used = 0;    // when the block was last asked for
};

struct Store {
  int fd = -1;
  std::string path;
  // Without a file the batch is the whole store: room for every record it
  // may hold, none of them ever written.
  bool in_memory = false;
  size_t batch_bytes = kWriteBatchBytes;
  int32_t count = 0;  // records stored
  // Upper 16 bits of each record's line id, by record number. Room for
  // every record the store may hold: pages get memory only as records come.
  std::array<uint16_t, kMaxStoredLines + 1> high_ids;
  platform::FillBacking high_ids_backing;
  // The length of each record's leading whitespace kept at the end of its
  // text (0 when it was blanks only), by record number, filled like high_ids.
  std::array<uint8_t, kMaxStoredLines + 1> leads;
  platform::FillBacking leads_backing;
  std::unique_ptr<char[]> pending;  // room for one batch of records, once one is stored
  size_t pending_bytes = 0;         // records pending_first..count, not yet written
  platform::FillBacking pending_backing;
  int32_t pending_first = 1;
  bool write_failed = false;      // the disk-full stop was taken: nothing more is written
  std::unique_ptr<char[]> cache;  // kCacheBlocks blocks, once a record is read from the file
  std::array<CacheBlock, kCacheBlocks> blocks;
  size_t last_slot = 0;  // the slot of the block asked for last
  uint32_t clock = 0;    // counts the requests that change the block asked for
  ST_SEGMENT cursor = kEmptySegment;
  int32_t cursor_position = 0;
};

Store g_store;

uint16_t GetUint16(const char* in) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t bits = 0;
    std::memcpy(&bits, in, 2);
    return bits;
  }
  return static_cast<uint16_t>(static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1])
                                                                       << 8);
}

// The four fields stand side by side, each 16 bits of its value.
void EncodeFields(int16_t indent, int16_t length, int32_t line_id, int16_t marker, char* out) {
  static_assert(kLengthOffset == kIndentOffset + 2 && kLineIdOffset == kLengthOffset + 2 &&
                kMarkerOffset == kLineIdOffset + 2);
  const uint16_t fields[] = {static_cast<uint16_t>(indent), static_cast<uint16_t>(length),
                             static_cast<uint16_t>(line_id), static_cast<uint16_t>(marker)};
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out + kIndentOffset, fields, sizeof fields);  // one store puts them all
  } else {
    for (size_t i = 0; i < 4; ++i) {
      out[kIndentOffset + 2 * i] = static_cast<char>(fields[i] & 0xff);
      out[kIndentOffset + 2 * i + 1] = static_cast<char>(fields[i] >> 8);
    }
  }
}

void EncodeRecord(const LINE_RECORD& line, char* out) {
  std::memcpy(out, line.text.data(), kFieldWidth);
  EncodeFields(line.indent, line.length, line.line_id, line.marker_position, out);
}

// The record of a line as read: its kept characters, blanks to the end, and
// leading whitespace that held more than blanks at the very end.
void EncodeRecord(const SOURCE_LINE& source, char* out) {
  assert(source.kept.size() <= kFieldWidth && source.lead.size() <= kFieldWidth);
  std::memset(out, ' ', kFieldWidth);
  std::memcpy(out, source.kept.data(), source.kept.size());
  if (!source.lead.empty()) {
    std::memcpy(out + kFieldWidth - source.lead.size(), source.lead.data(), source.lead.size());
  }
  EncodeFields(source.indent, source.length, source.line_id, 0, out);
}

// The line id of a record: its stored low 16 bits under the high ones kept
// in memory.
int32_t LineIdOf(const char* in, uint16_t high_id) {
  return static_cast<int32_t>(static_cast<uint32_t>(high_id) << 16 | GetUint16(in + kLineIdOffset));
}

// The number of bytes of leading whitespace a line keeps behind its text.
uint8_t LeadLength(const LINE_RECORD& line) {
  return static_cast<uint8_t>(line.lead);
}
uint8_t LeadLength(const SOURCE_LINE& source) {
  return static_cast<uint8_t>(source.lead.size());
}

void DecodeRecord(const char* in, uint16_t high_id, uint8_t lead, LINE_RECORD& line) {
  std::memcpy(line.text.data(), in, kFieldWidth);
  line.indent = static_cast<int16_t>(GetUint16(in + kIndentOffset));
  line.length = static_cast<int16_t>(GetUint16(in + kLengthOffset));
  line.line_id = LineIdOf(in, high_id);
  line.marker_position = static_cast<int16_t>(GetUint16(in + kMarkerOffset));
  line.lead = lead;
}

[[noreturn]] void ReadFailure(int32_t record, const std::string& why) {
  throw IoError("cannot read record " + std::to_string(record) + " of " + kSegmentStoreName + ": " +
                why);
}

// Writes the pending records at their offsets; false on any failure.
bool WritePending() {
  const char* data = g_store.pending.get();
  size_t left = g_store.pending_bytes;
  off_t offset = static_cast<off_t>(g_store.pending_first) * kRecordSize;
  while (left > 0) {
    const ssize_t n = platform::Files().Pwrite(g_store.fd, data, left, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      g_store.write_failed = true;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
    offset += n;
  }
  g_store.pending_bytes = 0;
  g_store.pending_first = g_store.count + 1;
  return true;
}

// Stores `line` (a LINE_RECORD or a SOURCE_LINE) as the next record.
template <class Line>
void StoreRecord(const Line& line) {
  if (!g_store.pending) {
    g_store.pending = std::make_unique_for_overwrite<char[]>(g_store.batch_bytes);
    g_store.pending_backing.Reset(g_store.pending.get(), g_store.batch_bytes);
  }
  if (g_store.pending_bytes == g_store.batch_bytes && (g_store.in_memory || !WritePending())) {
    StopDiskFull();
  }
  // The batch's room and the table of high ids get memory ahead of the
  // records, for kBackedRecords at a time (batches start at multiples of it).
  if (g_store.count % kBackedRecords == 0) {
    g_store.pending_backing.Reach(g_store.pending_bytes + kBackedRecords * kRecordSize);
    g_store.high_ids_backing.Reach(static_cast<size_t>(g_store.count + kBackedRecords + 1) *
                                   sizeof(uint16_t));
    g_store.leads_backing.Reach(static_cast<size_t>(g_store.count + kBackedRecords + 1));
  }
  // The batch holds records pending_first..count, and room for one more.
  assert(g_store.pending_bytes ==
         static_cast<size_t>(g_store.count - g_store.pending_first + 1) * kRecordSize);
  assert(g_store.pending_bytes + kRecordSize <= g_store.batch_bytes);
  ++g_store.count;
  EncodeRecord(line, g_store.pending.get() + g_store.pending_bytes);
  g_store.pending_bytes += kRecordSize;
  g_store.high_ids[static_cast<size_t>(g_store.count)] =
      static_cast<uint16_t>(static_cast<uint32_t>(line.line_id) >> 16);
  g_store.leads[static_cast<size_t>(g_store.count)] = LeadLength(line);
}

// The cache slot that holds block `block` read far enough to hold record
// `record` (its index `index` in the block): the slot found, or the one used
// least recently, filled from the file.
size_t SlotFor(int32_t record, int32_t block, int32_t index) {
  if (!g_store.cache) {  // the blocks fill up soon: their memory comes at once
    g_store.cache = std::make_unique_for_overwrite<char[]>(kCacheBlocks * kBlockBytes);
    platform::BackMemory(g_store.cache.get(), kCacheBlocks * kBlockBytes);
  }
  size_t slot = 0;
  size_t oldest = 0;
  for (; slot < kCacheBlocks && g_store.blocks[slot].block != block; ++slot) {
    if (g_store.blocks[slot].used < g_store.blocks[oldest].used) oldest = slot;
  }
  if (slot == kCacheBlocks) slot = oldest;
  g_store.blocks[slot].used = ++g_store.clock;
  g_store.last_slot = slot;
  CacheBlock& held = g_store.blocks[slot];
  if (held.block == block && index < held.records) return slot;
  const int32_t first = block * kBlockRecords;
  const int32_t records = std::min(kBlockRecords, g_store.pending_first - first);
  const size_t bytes = static_cast<size_t>(records) * kRecordSize;
  char* base = g_store.cache.get() + slot * kBlockBytes;
  held.block = -1;  // nothing valid until the read succeeds
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n =
        platform::Files().Pread(g_store.fd, base + got, bytes - got,
                                static_cast<off_t>(first) * kRecordSize + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ReadFailure(record, std::strerror(errno));
    if (n == 0) ReadFailure(record, "end of file");
    got += static_cast<size_t>(n);
  }
  held.block = block;
  held.records = records;
  return slot;
}

// The bytes of `record` (>= 1) in the cache; *records_after is set to how
// many records from `record` on stand in its slot. Most reads go on in the
// block read last.
const char* CachedRecord(int32_t record, int32_t* records_after) {
  const auto block = static_cast<int32_t>(static_cast<uint32_t>(record) / kBlockRecords);
  const auto index = static_cast<int32_t>(static_cast<uint32_t>(record) % kBlockRecords);
  size_t slot = g_store.last_slot;
  if (g_store.blocks[slot].block != block || index >= g_store.blocks[slot].records) {
    slot = SlotFor(record, block, index);
  }
  *records_after = g_store.blocks[slot].records - index;
  return g_store.cache.get() + slot * kBlockBytes + static_cast<size_t>(index) * kRecordSize;
}

// The 140 bytes of record k, from the pending batch or the file; `run`,
// when given, is set to how many records from k on follow it in memory.
const char* RecordBytes(int32_t record, int32_t* run = nullptr) {
  if (record < 1 || record > g_store.count) ReadFailure(record, "no such record");
  if (record >= g_store.pending_first) {
    if (run != nullptr) *run = g_store.count - record + 1;
    return g_store.pending.get() +
           static_cast<size_t>(record - g_store.pending_first) * kRecordSize;
  }
  int32_t records_after = 0;
  const char* bytes = CachedRecord(record, &records_after);
  if (run != nullptr) *run = records_after;
  return bytes;
}

void ReadRecord(int32_t record, LINE_RECORD& line) {
  DecodeRecord(RecordBytes(record), g_store.high_ids[static_cast<size_t>(record)],
               g_store.leads[static_cast<size_t>(record)], line);
}

int16_t MarkerOf(int32_t record) {
  return static_cast<int16_t>(GetUint16(RecordBytes(record) + kMarkerOffset));
}

void CloseStore() {
  if (g_store.fd >= 0) platform::Files().Close(g_store.fd);
  g_store.fd = -1;
}

}  // namespace

namespace {

void StartEmpty(bool in_memory) {
  const size_t batch_bytes =
      in_memory ? static_cast<size_t>(kMaxStoredLines) * kRecordSize : kWriteBatchBytes;
  if (batch_bytes != g_store.batch_bytes) g_store.pending.reset();
  g_store.in_memory = in_memory;
  g_store.batch_bytes = batch_bytes;
  g_store.count = 0;
  g_store.high_ids_backing.Reset(g_store.high_ids.data(), sizeof g_store.high_ids, 4096);
  g_store.leads_backing.Reset(g_store.leads.data(), sizeof g_store.leads, 4096);
  g_store.pending_bytes = 0;
  g_store.pending_first = 1;
  g_store.write_failed = false;
  g_store.blocks.fill(CacheBlock{});
  g_store.last_slot = 0;
  g_store.clock = 0;
  g_store.cursor = kEmptySegment;
  g_store.cursor_position = 0;
}

}  // namespace

void ST_INIT() {
  CloseStore();
  g_store.path = std::filesystem::absolute(kSegmentStoreName).string();
  g_store.fd =
      platform::Files().Open(g_store.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (g_store.fd < 0) {
    throw IoError(std::string("cannot create ") + kSegmentStoreName + ": " + std::strerror(errno));
  }
  StartEmpty(false);
}

void ST_INIT_IN_MEMORY() {
  CloseStore();
  g_store.path.clear();
  StartEmpty(true);
}

void ST_FLUSH() {
  if (g_store.fd < 0 || g_store.pending_bytes == 0 || g_store.write_failed) return;
  if (!WritePending()) StopDiskFull();
}

void ST_DONE() {
  if (g_store.in_memory) {
    g_store.pending.reset();  // its memory goes back at once
    g_store.pending_bytes = 0;
    g_store.count = 0;
    return;
  }
  if (g_store.fd < 0) return;
  CloseStore();
  // The batch and the blocks read back go too: what the run does after its
  // store (the source map) can take their memory.
  g_store.pending.reset();
  g_store.pending_bytes = 0;
  g_store.cache.reset();
  g_store.blocks.fill(CacheBlock{});
  g_store.count = 0;
  if (platform::Files().Unlink(g_store.path.c_str()) != 0) {
    throw IoError(std::string("cannot erase ") + kSegmentStoreName + ": " + std::strerror(errno));
  }
}

void ST_INIT_SEG(ST_SEGMENT& seg) {
  seg = kEmptySegment;
}

int16_t ST_NUMBER_OF_LINES(ST_SEGMENT seg) {
  if (seg.first < 0 || seg.first - 1 > seg.last) StopSystemFailure("ST-NUMBER-OF-LINES: ");
  return static_cast<int16_t>(seg.last - seg.first + 1);
}

bool ST_EMPTY_SEG(ST_SEGMENT seg) {
  return ST_NUMBER_OF_LINES(seg) <= 0;
}

void ST_PUT_SEG(const LINE_RECORD& line, ST_SEGMENT& seg) {
  if (g_store.count >= kMaxStoredLines) StopParameterFailure("ST-PUT-SEG: ");
  StoreRecord(line);
  seg.first = static_cast<int16_t>(g_store.count);
  seg.last = seg.first;
}

namespace {

template <class Line>
void AppendRecord(const Line& line, ST_SEGMENT& seg) {
  if (g_store.count >= kMaxStoredLines) StopParameterFailure("ST-PUT-LN: ");
  if (seg.last != g_store.count) StopSystemFailure("ST-PUT-LN: ");
  StoreRecord(line);
  seg.last = static_cast<int16_t>(g_store.count);
}

}  // namespace

void ST_PUT_LN(const LINE_RECORD& line, ST_SEGMENT& seg) {
  AppendRecord(line, seg);
}

void ST_PUT_LN(const SOURCE_LINE& source, ST_SEGMENT& seg) {
  AppendRecord(source, seg);
}

void ST_GET_FIRST_LN(ST_SEGMENT seg, LINE_RECORD& line) {
  if (seg.first <= 0) {
    g_store.cursor = ST_SEGMENT{0, 0};
    g_store.cursor_position = 0;
    line.line_id = 0;
    return;
  }
  int32_t found = seg.first;
  while (found <= seg.last && MarkerOf(found) == 0) ++found;
  if (found <= seg.last) {
    ReadRecord(found, line);
  } else {
    line.line_id = 0;
  }
  g_store.cursor = seg;
  g_store.cursor_position = found;
}

bool ST_ANY_MARKER(ST_SEGMENT seg) {
  if (seg.first <= 0) return false;  // as ST_GET_FIRST_LN finds nothing there
  for (int32_t k = seg.first; k <= seg.last; ++k) {
    if (MarkerOf(k) != 0) return true;
  }
  return false;
}

void ST_GET_LN(LINE_RECORD& line) {
  if (g_store.cursor.last < g_store.cursor.first) StopSystemFailure("ST-GET-LN: ");
  assert(g_store.cursor_position >= g_store.cursor.first - 1 &&
         g_store.cursor_position <= g_store.cursor.last + 1);
  const int32_t next = g_store.cursor_position + 1;
  if (next > g_store.cursor.last) {
    line.line_id = 0;
    return;
  }
  ReadRecord(next, line);
  g_store.cursor_position = next;
}

// The fields of a segment's first record are read where the record stands.
int32_t ST_GET_LINE_ID(ST_SEGMENT seg) {
  return LineIdOf(RecordBytes(seg.first), g_store.high_ids[static_cast<size_t>(seg.first)]);
}

void ST_GET_FILE_SPEC(ST_SEGMENT seg, FILE_SPEC& spec) {
  LINE_RECORD line;
  ReadRecord(seg.first, line);
  FT_GET_FILE_SPEC(line, spec);
}

int16_t ST_GET_INDENT(ST_SEGMENT seg) {
  return static_cast<int16_t>(GetUint16(RecordBytes(seg.first) + kIndentOffset));
}

int16_t ST_GET_LENGTH(ST_SEGMENT seg) {
  return static_cast<int16_t>(GetUint16(RecordBytes(seg.first) + kLengthOffset));
}

void ST_GET_LINE_RANGE(ST_SEGMENT seg, int32_t& first_line, int32_t& last_line) {
  first_line = 0;
  last_line = 0;
  if (seg.first <= 0) return;
  LINE_RECORD line;
  ReadRecord(seg.first, line);
  first_line = FT_GET_LINE_NUMBER(line);
  ReadRecord(seg.last, line);
  last_line = FT_GET_LINE_NUMBER(line);
}

void ST_GET_LINE_ID_RANGE(ST_SEGMENT seg, int32_t& first_id, int32_t& last_id) {
  int32_t run = 0;
  const char* first = RecordBytes(seg.first, &run);
  first_id = LineIdOf(first, g_store.high_ids[static_cast<size_t>(seg.first)]);
  const char* last = seg.last - seg.first < run
                         ? first + static_cast<size_t>(seg.last - seg.first) * kRecordSize
                         : RecordBytes(seg.last);
  last_id = LineIdOf(last, g_store.high_ids[static_cast<size_t>(seg.last)]);
}

// The records are taken in runs that stand together in memory, and each is
// written from its stored bytes: its indent, its text up to its length and
// the leading whitespace kept behind it.
void ST_WRITE_SEG(ST_SEGMENT seg, int16_t indent, int16_t target) {
  if (seg.first <= 0 || seg.first > seg.last) return;
  for (int32_t k = seg.first; k <= seg.last;) {
    int32_t run = 0;
    const char* bytes = RecordBytes(k, &run);
    for (const int32_t end = std::min<int32_t>(seg.last, k + run - 1); k <= end;
         ++k, bytes += kRecordSize) {
      const int length = static_cast<int16_t>(GetUint16(bytes + kLengthOffset));
      const size_t lead = g_store.leads[static_cast<size_t>(k)];
      FT_PUT_TEXT(std::string_view(bytes, static_cast<size_t>(std::clamp(length, 0, kFieldWidth))),
                  static_cast<int16_t>(GetUint16(bytes + kIndentOffset)), indent, target,
                  std::string_view(bytes + kFieldWidth - lead, lead));
    }
  }
}

int32_t ST_RECORDS() {
  return g_store.count;
}

void ST_READ_LN(int32_t record, LINE_RECORD& line) {
  ReadRecord(record, line);
}

int32_t ST_READ_LINE_ID(int32_t record) {
  return LineIdOf(RecordBytes(record), g_store.high_ids[static_cast<size_t>(record)]);
}

void ST_READ_LINE_IDS(ST_SEGMENT seg, std::vector<int32_t>& ids) {
  ids.clear();
  if (seg.first <= 0 || seg.first > seg.last) return;
  for (int32_t k = seg.first; k <= seg.last;) {
    int32_t run = 0;
    const char* bytes = RecordBytes(k, &run);
    for (const int32_t end = std::min<int32_t>(seg.last, k + run - 1); k <= end;
         ++k, bytes += kRecordSize) {
      ids.push_back(LineIdOf(bytes, g_store.high_ids[static_cast<size_t>(k)]));
    }
  }
}

}  // namespace nork
