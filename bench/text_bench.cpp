// The text services' inner loops: storing and reading back 30,000 lines in
// the segment store, and reading a 30,000-line document.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/scratch_dir.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"

namespace nork {
namespace {

constexpr int kLines = 30'000;

LINE_RECORD CodeLine(int i) {
  const std::string text = "value_" + std::to_string(i) + " = compute(value_" +
                           std::to_string(i - 1) + ", table[" + std::to_string(i % 97) + "]);";
  return LINE_RECORD{MakeText(text), static_cast<int16_t>(i % 16),
                     static_cast<int16_t>(text.size()), i, static_cast<int16_t>(i % 50 == 0)};
}

// Stores 30,000 lines in segments of 50 and reads every segment back twice,
// once through the cursor and once through ST_WRITE_SEG's record reads.
void BM_StoreAndReadBack(benchmark::State& state) {
  ScratchDir dir;
  std::vector<LINE_RECORD> lines;
  for (int i = 1; i <= kLines; ++i) lines.push_back(CodeLine(i));
  for (auto _ : state) {
    FT_INIT();
    ST_INIT();
    std::vector<ST_SEGMENT> segments;
    for (int i = 0; i < kLines; ++i) {
      if (i % 50 == 0) {
        segments.emplace_back();
        ST_PUT_SEG(lines[static_cast<size_t>(i)], segments.back());
      } else {
        ST_PUT_LN(lines[static_cast<size_t>(i)], segments.back());
      }
    }
    int64_t sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
      // generation visits segments out of order: every 7th, wrapping around
      for (size_t k = 0, s = 0; k < segments.size(); ++k, s = (s + 7) % segments.size()) {
        LINE_RECORD line;
        ST_GET_FIRST_LN(segments[s], line);
        while (line.line_id != 0) {
          sum += line.length;
          ST_GET_LN(line);
        }
      }
    }
    benchmark::DoNotOptimize(sum);
    ST_DONE();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StoreAndReadBack)->Unit(benchmark::kMillisecond);

// Reads a 30,000-line document with mixed indentation and LF line ends.
void BM_ReadDocument(benchmark::State& state) {
  ScratchDir dir;
  const std::string name = (dir.path() / "doc.txt").string();
  {
    std::ofstream out(name, std::ios::binary);
    for (int i = 1; i <= kLines; ++i) {
      out << std::string(static_cast<size_t>(i % 4), '\t')
          << std::string(static_cast<size_t>(i % 3), ' ')
          << TextOf(CodeLine(i).text, CodeLine(i).length) << "  \n";
    }
  }
  const FILE_SPEC spec = MakeFileSpec(name);
  for (auto _ : state) {
    FT_INIT();
    FT_OPEN_SOURCE(spec);
    int64_t sum = 0;
    LINE_RECORD line;
    while (!FT_END_OF_SOURCE()) {
      FT_GET_LN(line);
      sum += line.length + line.indent;
    }
    FT_CLOSE_SOURCE();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(name)));
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nork
