// The source map's file: names of any bytes come back as they were written,
// the text is UTF-8 whatever they hold, the outline leaves out exactly the
// modules' lines, and what is not a readable map is refused with a reason.
#include "engine/generate/source_map_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/utf8_text.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A map in which every string the file holds is `name`.
SourceMap MapNaming(const std::string& name) {
  SourceMap map;
  map.settings = name;
  map.line_directives = "named";
  map.keep_tabs = true;
  ModuleMap module;
  module.module = name;
  module.settings = name;
  module.lines = 7;
  module.written = ContentDigest(HashKind::kWord, 12, 0x0123456789abcdef);
  module.runs = {MapRun{2, 3, name, 10, -4, name}};
  module.made = {MadeRun{1, 1, std::string(kMadeCommand), name, 9, name}};
  map.modules = {module};
  map.documents = {MapDocument{name, ContentDigest(HashKind::kFnv1a, 5, 42)}};
  map.left = {LeftModule{name, 3}};
  map.rules = name;
  map.stamp = name;
  return map;
}

void ExpectNamed(const SourceMap& map, const std::string& name) {
  EXPECT_EQ(map.settings, name);
  EXPECT_EQ(map.rules, name);
  EXPECT_EQ(map.stamp, name);
  ASSERT_EQ(map.modules.size(), 1u);
  const ModuleMap& module = map.modules[0];
  EXPECT_EQ(module.module, name);
  EXPECT_EQ(module.settings, name);
  ASSERT_EQ(module.runs.size(), 1u);
  EXPECT_EQ(module.runs[0].document, name);
  EXPECT_EQ(module.runs[0].stub, name);
  ASSERT_EQ(module.made.size(), 1u);
  EXPECT_EQ(module.made[0].document, name);
  EXPECT_EQ(module.made[0].stub, name);
  ASSERT_EQ(map.documents.size(), 1u);
  EXPECT_EQ(map.documents[0].document, name);
  ASSERT_EQ(map.left.size(), 1u);
  EXPECT_EQ(map.left[0].module, name);
}

struct NameRow {
  std::string label;
  std::string name;
  std::string written;  // how the module's name is written
  bool bytes;           // with "module_bytes"
};

TEST(SourceMapFile, NamesOfAnyBytesComeBackAsTheyWereInUtf8Text) {
  const NameRow rows[] = {
      {"ASCII", "fib.c", R"("fib.c")", false},
      {"UTF-8", "caf\xc3\xa9.c", "\"caf\xc3\xa9.c\"", false},
      {"Latin-1", "caf\xe9.c", R"("caf\u00e9.c", "module_bytes": "636166e92e63")", true},
      {"control byte", "a\x01z", R"("a\u0001z")", false},
      {"JSON's own", R"("<&>\)", R"("\"<&>\\")", false},
      {"stray continuation byte", "a\x80", R"("a\u0080", "module_bytes": "6180")", true},
  };
  // The writer looks at long names sixteen bytes at a time: each name comes
  // again behind a prefix that moves it past the first sixteen.
  for (const std::string prefix : {"", "0123456789abcdefghij"}) {
    for (const NameRow& row : rows) {
      SCOPED_TRACE(row.label + (prefix.empty() ? "" : ", behind a prefix"));
      const std::string name = prefix + row.name;
      const std::string text = SourceMapJson(MapNaming(name));
      EXPECT_EQ(Utf8Text(text), text);
      if (prefix.empty()) {
        EXPECT_THAT(text, HasSubstr("\"module\": " + row.written));
      }
      EXPECT_EQ(text.find("_bytes") != std::string::npos, row.bytes);
      std::string error;
      const std::optional<SourceMap> read = ParseSourceMap(text, error);
      ASSERT_TRUE(read.has_value()) << error;
      ExpectNamed(*read, name);
      EXPECT_EQ(SourceMapJson(*read), text);
    }
  }
}

// The exact bytes win over the UTF-8 spelling wherever they stand; bytes that
// are not hexadecimal leave the spelling.
TEST(SourceMapFile, TheExactBytesWinOverTheSpelling) {
  const struct {
    std::string members;
    std::string module;
  } rows[] = {
      {R"("module": "caf\u00e9", "module_bytes": "636166e9")", "caf\xe9"},
      {R"("module_bytes": "636166E9", "module": "caf\u00e9")", "caf\xe9"},
      {R"("module": "caf\u00e9", "module_bytes": "636166e")", "caf\xc3\xa9"},
      {R"("module": "caf\u00e9", "module_bytes": "636166zz")", "caf\xc3\xa9"},
      {R"("module": "x", "lines_bytes": "31", "module_bytes": 5)", "x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.members);
    std::string error;
    const std::optional<SourceMap> map = ParseSourceMap(
        R"({"format": "NORK_MAP", "version": 1, "modules": [{)" + row.members + "}]}", error);
    ASSERT_TRUE(map.has_value()) << error;
    ASSERT_EQ(map->modules.size(), 1u);
    EXPECT_EQ(map->modules[0].module, row.module);
    EXPECT_EQ(map->modules[0].lines, 0);
  }
}

// Earlier versions copied the bytes of names as they were: such a map is
// read with them, whatever they are, and written again as UTF-8 with the
// bytes beside.
TEST(SourceMapFile, AMapOfAnEarlierVersionKeepsTheBytesOfItsNames) {
  const std::string carrier = "\xf4\x8f\xbe\x80";  // U+10FF80, UTF-8 of its own
  const std::string text =
      "{\"format\": \"NORK_MAP\", \"version\": 1, \"settings\": \"caf\xe9.ini\", \"modules\": [\n"
      "  {\"module\": \"m\xe9\xff.c\", \"lines\": 3, \"runs\": [\n"
      "    {\"line\": 2, \"count\": 1, \"document\": \"caf\xc3\xa9\xe9.txt\", \"document_line\": 4,"
      " \"shift\": 0, \"stub\": \"" +
      carrier + "\\u00e9\"}]}]}";
  for (const bool outline : {false, true}) {
    SCOPED_TRACE(outline);
    std::string error;
    const std::optional<SourceMap> map = ParseSourceMap(text, error, outline);
    ASSERT_TRUE(map.has_value()) << error;
    EXPECT_EQ(map->settings, "caf\xe9.ini");
    ASSERT_EQ(map->modules.size(), 1u);
    EXPECT_EQ(map->modules[0].module, "m\xe9\xff.c");
    ASSERT_EQ(map->modules[0].runs.size(), outline ? 0u : 1u);
    if (outline) continue;
    EXPECT_EQ(map->modules[0].runs[0].document, "caf\xc3\xa9\xe9.txt");
    EXPECT_EQ(map->modules[0].runs[0].stub, carrier + "\xc3\xa9");
    const std::string again = SourceMapJson(*map);
    EXPECT_THAT(again, HasSubstr(R"("module": "m\u00e9\u00ff.c", "module_bytes": "6de9ff2e63")"));
    const std::optional<SourceMap> reread = ParseSourceMap(again, error);
    ASSERT_TRUE(reread.has_value()) << error;
    EXPECT_EQ(SourceMapJson(*reread), again);
  }
}

// The outline passes over the lines of the modules with a scan of its own,
// unchecked: here they hold a word that is no JSON, which a whole read
// refuses. Names with brackets, quotes and escapes must not lead the scan
// astray, and what it keeps is what a whole read of the sound map keeps.
// The scan takes the text in blocks: each name is moved across a block's
// width, so that its escapes and brackets stand at every place in one and
// on its edges.
TEST(SourceMapFile, AnOutlineIsTheWholeMapWithoutTheModulesLines) {
  std::vector<std::string> names;
  for (const std::string_view tricky :
       {R"(a]"}[{\"runs": [)", R"("])", R"(\)", R"(")", R"(\"}])", "}]", R"(\\"[)"}) {
    for (size_t pad = 0; pad < 32; ++pad)
      names.push_back(std::string(pad, 'x') + std::string(tricky));
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SourceMap map = MapNaming(name);
    map.modules.push_back(MapNaming("second.c").modules[0]);
    map.modules[1].runs.push_back(MapRun{5, 1, "d.txt", 3, 0, name});
    const std::string sound = SourceMapJson(map);
    std::string text;
    for (size_t at = 0, line = 0; at < sound.size(); at = line) {
      line = sound.find(R"({"line": )", at + 1);
      text += sound.substr(at, line - at);
      if (line != std::string::npos) text += "{\"x\": nope}, ";
    }
    std::string error;
    EXPECT_FALSE(ParseSourceMap(text, error).has_value());
    const std::optional<SourceMap> outline = ParseSourceMap(text, error, true);
    std::optional<SourceMap> expected = ParseSourceMap(sound, error);
    ASSERT_TRUE(outline.has_value() && expected.has_value()) << error;
    for (ModuleMap& module : expected->modules) {
      module.runs.clear();
      module.made.clear();
    }
    EXPECT_EQ(SourceMapJson(*outline), SourceMapJson(*expected));
  }
}

// A name that many runs carry is read once and shared by them, whichever
// runs stand between; equal names written from different texts (bytes and
// spelling) are one name too.
TEST(SourceMapFile, RunsShareTheNamesTheyRepeat) {
  SourceMap written = MapNaming("caf\xe9.txt");
  ModuleMap& module = written.modules[0];
  module.runs = {MapRun{1, 1, "d.txt", 3, 0, "A"}, MapRun{2, 1, "e.txt", 5, 0, "B"},
                 MapRun{3, 1, "d.txt", 7, 0, "A"},
                 MapRun{4, 1, "caf\xe9.txt", 9, 0, "caf\xe9.txt"}};
  module.made = {MadeRun{5, 1, std::string(kMadeCommand), "e.txt", 4, "B"}};
  std::string error;
  const std::optional<SourceMap> read = ParseSourceMap(SourceMapJson(written), error);
  ASSERT_TRUE(read.has_value()) << error;
  const std::vector<MapRun>& runs = read->modules[0].runs;
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_TRUE(runs[0].document.Shares(runs[2].document));
  EXPECT_TRUE(runs[0].stub.Shares(runs[2].stub));
  EXPECT_TRUE(runs[1].document.Shares(read->modules[0].made[0].document));
  EXPECT_TRUE(runs[1].stub.Shares(read->modules[0].made[0].stub));
  EXPECT_TRUE(runs[3].document.Shares(runs[3].stub));
  EXPECT_FALSE(runs[0].stub.Shares(runs[1].stub));
  EXPECT_EQ(runs[3].stub, "caf\xe9.txt");
  EXPECT_EQ(runs[2].stub, "A");
}

// A map longer than a piece of its text is written piece by piece: the file
// holds the same text, which the next write leaves alone and a longer map
// replaces.
TEST(SourceMapFile, ALongMapIsWrittenAsItsWholeText) {
  const testing::TempDir dir;
  const std::string file = dir / "NORK_MAP.JSON";
  SourceMap map = MapNaming("d.txt");
  for (int64_t line = 1; line <= 3000; ++line) {
    map.modules[0].runs.push_back(MapRun{line, 1, "d.txt", static_cast<int32_t>(line * 3),
                                         static_cast<int32_t>(line % 9),
                                         "Stub " + std::to_string(line)});
  }
  std::string error;
  for (const size_t extra : {size_t{0}, size_t{0}, size_t{1}}) {
    map.modules[0].made.resize(1 + extra, map.modules[0].made[0]);
    const std::string text = SourceMapJson(map);
    ASSERT_GT(text.size(), size_t{3} * 64 * 1024);
    ASSERT_TRUE(WriteSourceMap(file, map, error)) << error;
    EXPECT_EQ(dir.Read("NORK_MAP.JSON"), text);
  }
}

// Numbers of every length are written as they are, small ones by the
// writer's own digits, and read back.
TEST(SourceMapFile, NumbersOfEveryLengthComeBack) {
  for (const int64_t n : {int64_t{0}, int64_t{7}, int64_t{10}, int64_t{42}, int64_t{99},
                          int64_t{100}, int64_t{305}, int64_t{1000}, int64_t{9999}, int64_t{10000},
                          int64_t{54321}, int64_t{99999}, int64_t{100000}, int64_t{2147483647},
                          int64_t{-1}, int64_t{-100000}, int64_t{999'999'999'999'990}}) {
    SCOPED_TRACE(n);
    SourceMap map = MapNaming("n");
    const auto n32 = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    map.modules[0].runs = {MapRun{n, n, "d", n32, n32, "S"}};
    map.modules[0].made = {MadeRun{n, n, std::string(kMadeCommand), "d", n32, "S"}};
    const std::string text = SourceMapJson(map);
    const std::string digits = std::to_string(n);
    const std::string digits32 = std::to_string(n32);
    EXPECT_THAT(text, HasSubstr("{\"line\": " + digits + ", \"count\": " + digits +
                                ", \"document\": \"d\", \"document_line\": " + digits32 +
                                ", \"shift\": " + digits32 + ", \"stub\": \"S\"}"));
    EXPECT_THAT(text, HasSubstr("{\"line\": " + digits + ", \"count\": " + digits +
                                ", \"kind\": \"command\", \"document\": \"d\", "
                                "\"document_line\": " +
                                digits32 + ", \"stub\": \"S\"}"));
    std::string error;
    const std::optional<SourceMap> read = ParseSourceMap(text, error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(SourceMapJson(*read), text);
  }
}

// The scan finds the end of a module's lines wherever it falls in its
// blocks: the lists grow a character at a time.
TEST(SourceMapFile, AnOutlineFindsTheEndOfTheLinesAtEveryPlace) {
  for (size_t length = 1; length <= 80; ++length) {
    SCOPED_TRACE(length);
    SourceMap map = MapNaming("n");
    map.modules[0].runs = {MapRun{1, 1, "d", 2, 0, std::string(length, 's')}};
    map.modules[0].made = {
        MadeRun{2, 1, std::string(kMadeCommand), "d", 3, std::string(length, 'm')}};
    std::string error;
    const std::optional<SourceMap> outline = ParseSourceMap(SourceMapJson(map), error, true);
    ASSERT_TRUE(outline.has_value()) << error;
    map.modules[0].runs.clear();
    map.modules[0].made.clear();
    EXPECT_EQ(SourceMapJson(*outline), SourceMapJson(map));
  }
}

// A list of lines ends at its first ']' when nothing inside can be taken
// for one and it stands outside any string; any other list is scanned. Each
// is followed by a module that must be kept.
TEST(SourceMapFile, AnOutlineEndsListsOfLinesWrittenInAnyWay) {
  const char* lists[] = {
      "[]",
      "[ \t\r\n  ]",
      "[\n        {\"line\": 1, \"count\": 1, \"stub\": \"a\"}\n      ]",
      "[\n        {\"line\": 1, \"count\": 1, \"stub\": \"a]\"}\n      ]",
      "[\n        {\"line\": 1, \"stub\": \"[\"},\n        {\"line\": 2}\n      ]",
      "[{\"line\": 1, \"stub\": \"b\"}]",
      "[\n  {\"line\": 1, \"x\": [1,\n  2\n  ]},\n  {\"line\": 2, \"stub\": \"]\"}\n  ]",
      "[\n  {\"line\": 1, \"stub\": \"\\n]\"}\n  ]",
  };
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    const std::string text =
        std::string(
            R"({"format": "NORK_MAP", "version": 1, "modules": [{"module": "m.c", "runs": )") +
        list + R"(, "made": )" + list + R"(}, {"module": "n.c", "lines": 3}], "rules": "d.mk"})";
    std::string error;
    std::optional<SourceMap> expected = ParseSourceMap(text, error);
    const std::optional<SourceMap> outline = ParseSourceMap(text, error, true);
    ASSERT_TRUE(expected.has_value() && outline.has_value()) << error;
    for (ModuleMap& module : expected->modules) {
      module.runs.clear();
      module.made.clear();
    }
    EXPECT_EQ(SourceMapJson(*outline), SourceMapJson(*expected));
    ASSERT_EQ(outline->modules.size(), 2u);
    EXPECT_EQ(outline->modules[1].lines, 3);
    EXPECT_EQ(outline->rules, "d.mk");
  }
}

// Items of the lists that are no objects, and members of the wrong kind, are
// passed over: nothing is kept for them.
TEST(SourceMapFile, WhatIsNoRecordIsPassedOver) {
  std::string error;
  const std::optional<SourceMap> map = ParseSourceMap(
      R"({"format": "NORK_MAP", "version": 1, "keep_tabs": "yes", "settings": ["S"],
          "modules": [{"module": "m.c", "lines": "7", "runs": [6, "x", true, null, [{}]],
                       "made": ["y", {"line": "1", "shift": 3}]}, 5, "z", []],
          "documents": ["d", {"document": "d.txt"}], "no_longer_produced": [0]})",
      error);
  ASSERT_TRUE(map.has_value()) << error;
  EXPECT_EQ(SourceMapJson(*map), R"({
  "format": "NORK_MAP",
  "version": 1,
  "modules": [
    {
      "module": "m.c",
      "lines": 0,
      "runs": [],
      "made": [
        {"line": 0, "count": 0, "kind": "", "document": "", "document_line": 0, "stub": ""}
      ]
    }
  ]
}
)");
}

TEST(SourceMapFile, WhatIsNoReadableMapIsRefusedWithItsReason) {
  const std::string map = R"({"format": "NORK_MAP", "version": 1, "modules": []})";
  const struct {
    std::string text;
    std::string error;
  } rows[] = {
      {"", "not a source map"},
      {map.substr(0, map.size() - 1), "not a source map"},
      {map + " {}", "not a source map"},
      {R"({"version": 1})", "not a source map"},
      {R"(["NORK_MAP"])", "not a source map"},
      {"{\"format\": \"NORK_MAP\", \"version\": 1, \"x\": \xe9}", "not a source map"},
      {R"({"format": "NORK_MAP", "version": 2})", "source map version 2 (this program reads 1)"},
      {R"({"format": "NORK_MAP"})", "source map version 0 (this program reads 1)"},
      {R"({"format": "NORK_MAP", "x": )" + std::string(64, '[') + std::string(64, ']') + "}",
       "not a source map (nested more than 64 deep)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    for (const bool outline : {false, true}) {
      std::string error;
      EXPECT_FALSE(ParseSourceMap(row.text, error, outline).has_value());
      EXPECT_EQ(error, row.error);
    }
  }
  std::string error;
  EXPECT_TRUE(ParseSourceMap(R"({"format": "NORK_MAP", "x": )" + std::string(63, '[') +
                                 std::string(63, ']') + R"(, "version": 1})",
                             error)
                  .has_value())
      << error;
}

}  // namespace
}  // namespace nork
