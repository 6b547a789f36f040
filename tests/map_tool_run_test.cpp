// nork locate and nork filter away from the run's directory: the map found in
// the current directory or above, paths in messages seen from where they were
// written (make's directory lines included), and no map, a map that cannot be
// read, or a module changed since the map was written; module lines located
// at their document lines where the scan dropped lines between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "settings/content_digest.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDir;

const std::string kEngine = NORK_2_PATH;
const std::string kNork = NORK_PATH;

// Module src/eval.c: lines 2, 4 and 6 are calc.txt:3, calc.txt:9 (moved two
// columns right) and calc.txt:5; the others are copied command lines.
const std::string kCalc =
    "A calculator.\n"
    "(*** Eval # FILE \"src/eval.c\" ***)\n"
    "int eval(int x) {\n"
    "  (*** Body ***)\n"
    "}\n"
    "(*** ENDOF Eval ***)\n"
    "\n"
    "(*** Body ***)\n"
    "return x + 1;\n"
    "(*** ENDOF Body ***)\n"
    "\n"
    "(*** Main # FILE \"main.c\" ***)\n"
    "int main(void) { return eval(1); }\n"
    "(*** ENDOF Main ***)\n";

// A project with its map: calc.txt, src/eval.c, main.c, an empty src/deeper.
class MapTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("calc.txt", kCalc);
    dir_.Write("NORK.INI", testing::SettingsFileText(testing::ReportingSettings({"calc.txt"})));
    fs::create_directories(dir_.path() / "src" / "deeper");
    const ProgramResult run = Engine({"--map", "--force"});
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(dir_.Exists("NORK_MAP.JSON"));
  }

  ProgramResult Engine(const std::vector<std::string>& args) const {
    ProgramOptions options;
    options.args = args;
    options.env = {{"NORK_DIR", fs::path(kEngine).parent_path().string()}};
    return testing::RunProgram(kEngine, dir_.path().string(), options);
  }

  // nork with `args` in the project's directory `where`, with `input`
  // on standard input.
  ProgramResult Tool(const std::string& where, const std::vector<std::string>& args,
                     const std::string& input = "") const {
    input_.Write("in.txt", input);
    std::string script = "'" + kNork + "'";
    for (const std::string& arg : args) script += " '" + arg + "'";
    return testing::RunShell((dir_.path() / where).string(),
                             script + " < '" + (input_ / "in.txt") + "'");
  }

  std::string Project() const { return dir_.path().string(); }

  TempDir dir_;
  TempDir input_;
};

// The lines of a stub's code that the scan did not keep (bracketed lines)
// break its runs, at its start, in its middle and before its last line, so
// that each module line is still located at its own document line.
TEST(MapRuns, DroppedLinesBreakTheRunsOfAStub) {
  TempDir dir;
  dir.Write("doc.txt",
            "(*** M # FILE \"m.c\" # COMMENT OFF ***)\n"  // 1
            "(** dropped **)\n"
            "a\n"  // 3
            "(** dropped **)\n"
            "b\nc\n"  // 5, 6
            "(** dropped **)\n(** dropped **)\n"
            "d\ne\nf\n"  // 9-11
            "(** dropped **)\n"
            "g\n"  // 13
            "(*** ENDOF M ***)\n");
  dir.Write("NORK.INI", testing::SettingsFileText(testing::ReportingSettings({"doc.txt"})));
  ProgramOptions options;
  options.args = {"--map"};
  options.env = {{"NORK_DIR", fs::path(kEngine).parent_path().string()}};
  const ProgramResult run = testing::RunProgram(kEngine, dir.path().string(), options);
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(dir.Read("m.c"), "a\nb\nc\nd\ne\nf\ng\n");
  const int document_lines[] = {3, 5, 6, 9, 10, 11, 13};
  for (size_t i = 0; i < std::size(document_lines); ++i) {
    const ProgramResult r = testing::RunShell(
        dir.path().string(), "'" + kNork + "' locate m.c:" + std::to_string(i + 1));
    EXPECT_EQ(r.out, "doc.txt:" + std::to_string(document_lines[i]) + " M\n") << i + 1;
  }
  // Four runs, each as long as the lines kept together.
  const std::string map = dir.Read("NORK_MAP.JSON");
  for (const char* run :
       {"{\"line\": 1, \"count\": 1, \"document\": \"doc.txt\", \"document_line\": 3,",
        "{\"line\": 2, \"count\": 2, \"document\": \"doc.txt\", \"document_line\": 5,",
        "{\"line\": 4, \"count\": 3, \"document\": \"doc.txt\", \"document_line\": 9,",
        "{\"line\": 7, \"count\": 1, \"document\": \"doc.txt\", \"document_line\": 13,"}) {
    EXPECT_NE(map.find(run), std::string::npos) << run;
  }
}

struct LocateRow {
  std::string where;
  std::vector<std::string> args;
  int status;
  std::string out;
};

TEST_F(MapTool, LocateFindsTheMapAboveAndTheModuleByAnyPath) {
  TempDir elsewhere;
  const LocateRow rows[] = {
      {".", {"src/eval.c:2"}, 0, "calc.txt:3 Eval\n"},
      {".", {"./src/../src/eval.c:4"}, 0, "calc.txt:9 Body\n"},
      {".", {Project() + "/src/eval.c:6"}, 0, "calc.txt:5 Eval\n"},
      {"src", {"eval.c:2"}, 0, "../calc.txt:3 Eval\n"},
      {"src", {"src/eval.c:2"}, 0, "../calc.txt:3 Eval\n"},
      {"src", {"../src/eval.c:4"}, 0, "../calc.txt:9 Body\n"},
      {"src/deeper", {"../eval.c:2"}, 0, "../../calc.txt:3 Eval\n"},
      {"src/deeper", {"--map", "../../NORK_MAP.JSON", "eval.c:2"}, 1, ""},
      {"src", {"--map=../NORK_MAP.JSON", "eval.c:2"}, 0, "../calc.txt:3 Eval\n"},
      {"src",
       {"eval.c:1"},
       1,
       "../calc.txt:2 Eval (made by the engine: copy of the command line)\n"},
      {"src", {"eval.c:8"}, 1, ""},
      {"src", {"eval.c:99999999999999999999"}, 1, ""},
      {".", {"eval.c:2"}, 1, ""},
      {".", {"calc.txt:2"}, 1, ""},
  };
  for (const LocateRow& row : rows) {
    std::vector<std::string> args = {"locate"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramResult r = Tool(row.where, args);
    SCOPED_TRACE(row.where + " " + row.args.back());
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.out, row.out);
  }
  const ProgramResult none =
      testing::RunShell(elsewhere.path().string(), "'" + kNork + "' locate eval.c:2");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err,
            "nork locate: no source map NORK_MAP.JSON in the current directory or a directory "
            "above it\n");
}

TEST_F(MapTool, FilterSeesPathsFromTheDirectoryMakeWorksIn) {
  const std::string src = Project() + "/src";
  const std::string input =
      "src/eval.c:4:7: error: a\n"
      "make: Entering directory '" +
      src +
      "'\n"
      "eval.c:4:7: error: b\n"
      "make[2]: Entering directory `" +
      src +
      "/deeper'\n"
      "../eval.c:2: c, and (eval.c:2) is not here\n"
      "make[2]: Leaving directory `" +
      src +
      "/deeper'\n"
      "In file included from eval.c:6, from other.c:1:\n"
      "make: Leaving directory '" +
      src +
      "'\n"
      "eval.c:2 stays; src/eval.c:2 does not\n"
      "make: *** Entering directory 'nowhere' is no make line\n"
      "src/eval.c:2";
  const std::string expected =
      "calc.txt:9:5: error: a\n"
      "make: Entering directory '" +
      src +
      "'\n"
      "../calc.txt:9:5: error: b\n"
      "make[2]: Entering directory `" +
      src +
      "/deeper'\n"
      "../../calc.txt:3: c, and (eval.c:2) is not here\n"
      "make[2]: Leaving directory `" +
      src +
      "/deeper'\n"
      "In file included from ../calc.txt:5, from other.c:1:\n"
      "make: Leaving directory '" +
      src +
      "'\n"
      "eval.c:2 stays; calc.txt:3 does not\n"
      "make: *** Entering directory 'nowhere' is no make line\n"
      "calc.txt:3";
  const ProgramResult r = Tool(".", {"filter"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);

  // Real make, into the module's directory.
  dir_.Write("src/Makefile", "all:\n\t@echo 'eval.c:4:3: error: planted' >&2; false\n");
  const ProgramResult made =
      testing::RunShell(Project(), "LC_ALL=C make -C src 2>&1 | '" + kNork + "' filter");
  EXPECT_NE(made.out.find("\n../calc.txt:9:1: error: planted\n"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("make: Entering directory '"), std::string::npos) << made.out;
}

struct TroubleRow {
  std::string name;
  std::vector<std::string> args;
  std::string edit;  // what happens to the project first
  std::string out;   // of filter on kTroubleInput
  std::string err;
  int locate_status;
};

const std::string kTroubleInput = "src/eval.c:2: x\nsrc/eval.c:4:9: y\nmain.c:1\n";

TEST_F(MapTool, NoMapBadMapAndChangedModule) {
  const std::string no_map =
      "no source map NORK_MAP.JSON in the current directory or a directory above it";
  const std::string changed = "src/eval.c changed since the map was written; run nork run again\n";
  const TroubleRow rows[] = {
      {"map", {}, "", "calc.txt:3: x\ncalc.txt:9:7: y\nmain.c:1\n", "", 0},
      {"no map", {}, "rm NORK_MAP.JSON", kTroubleInput, no_map, 2},
      {"missing map",
       {"--map", "gone.json"},
       "",
       kTroubleInput,
       "gone.json: No such file or directory",
       2},
      {"cut map",
       {"--map", "cut.json"},
       "head -c 100 NORK_MAP.JSON > cut.json",
       kTroubleInput,
       "cut.json: not a source map",
       2},
      {"deep map",
       {"--map", "deep.json"},
       "printf '{\"format\": \"NORK_MAP\", \"x\": %0100d}' 0 | sed 's/0/[/g' > deep.json",
       kTroubleInput,
       "deep.json: not a source map (nested more than 64 deep)",
       2},
      {"map of many runs",
       {"--map", "many.json"},
       "{ printf '{\"format\": \"NORK_MAP\", \"modules\": [{\"runs\": [';"
       " yes {}, | head -c 20000000; echo '{}]}]}'; } > many.json",
       kTroubleInput,
       "many.json: takes more memory than a source map may (256 MiB)",
       2},
      {"huge map",
       {"--map", "huge.json"},
       "truncate -s 65M huge.json",
       kTroubleInput,
       "huge.json: larger than a source map may be (64 MiB)",
       2},
      {"line added",
       {},
       "sed -i '1i // added' src/eval.c",
       "calc.txt:3: x\ncalc.txt:9:7: y\nmain.c:1\n",
       "!" + changed,
       1},
      {"same size",
       {},
       "sed -i 's/+ 1/+ 2/' src/eval.c",
       "calc.txt:3: x\ncalc.txt:9:7: y\nmain.c:1\n",
       "!" + changed,
       1},
      {"module gone",
       {},
       "rm src/eval.c",
       "calc.txt:3: x\ncalc.txt:9:7: y\nmain.c:1\n",
       "!" + changed,
       1},
  };
  for (const TroubleRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    if (!row.edit.empty()) {
      ASSERT_EQ(testing::RunShell(Project(), row.edit).status, 0);
    }
    std::vector<std::string> args = {"filter"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramResult filtered = Tool(".", args, kTroubleInput);
    EXPECT_EQ(filtered.status, 0);
    EXPECT_EQ(filtered.out, row.out);
    if (row.err.empty()) {
      EXPECT_EQ(filtered.err, "");
    } else if (row.err[0] == '!') {
      EXPECT_EQ(filtered.err, "nork filter: " + row.err.substr(1));
    } else {
      EXPECT_EQ(filtered.err, "nork filter: " + row.err + "; places are left as they are\n");
    }
    args[0] = "locate";
    args.push_back("src/eval.c:2");
    const ProgramResult located = Tool(".", args);
    EXPECT_EQ(located.status, row.locate_status) << located.err;
    if (row.err.empty()) {
      EXPECT_EQ(located.err, "");
    } else if (row.err[0] == '!') {
      EXPECT_EQ(located.out, "calc.txt:3 Eval\n");
      EXPECT_EQ(located.err, "nork locate: " + row.err.substr(1));
    } else {
      EXPECT_EQ(located.err, "nork locate: " + row.err + "\n");
    }
  }
}

// A document and a module whose names hold a Latin-1 byte: the map, UTF-8
// throughout, keeps their bytes, nork locate finds the module by them and
// prints the document's name as it is, and the UTF-8 spelling of the same
// name is another file.
TEST_F(MapTool, ANameOfLatin1BytesIsLocatedByItsBytes) {
  const std::string document = "caf\xe9.txt";
  dir_.Write(
      document,
      "(*** Main # FILE \"m\xe9.c\" ***)\nint main(void) { return 0; }\n(*** ENDOF Main ***)\n");
  dir_.Write("NORK.INI",
             testing::SettingsFileText(testing::ReportingSettings({"calc.txt", document})));
  const ProgramResult run = Engine({"--map", "--force"});
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_TRUE(dir_.Exists("m\xe9.c"));
  const std::string map = dir_.Read("NORK_MAP.JSON");
  EXPECT_NE(map.find(R"("module": "m\u00e9.c", "module_bytes": "6de92e63")"), std::string::npos);
  EXPECT_NE(map.find(R"("document": "caf\u00e9.txt", "document_bytes": "636166e92e747874")"),
            std::string::npos);
  dir_.Write("m\xc3\xa9.c", "int main(void) { return 0; }\n");

  const ProgramResult located = Tool(".", {"locate", "m\xe9.c:2"});
  EXPECT_EQ(located.status, 0) << located.err;
  EXPECT_EQ(located.out, document + ":2 Main\n");
  const ProgramResult other = Tool(".", {"locate", "m\xc3\xa9.c:2"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, "");
}

struct GuardRow {
  std::string name;
  std::string edit;  // what happens to the project after the run that wrote the map
  std::vector<std::string> args;
  int status;
  bool kept;                 // the hand edit survives
  bool earlier_map = false;  // the map holds hashes as maps of earlier versions did
};

// Gives every module and document of a map the hash that maps of earlier
// versions held, FNV-1a under "hash", of the file's bytes now.
std::string WithEarlierHashes(const std::string& map, const std::filesystem::path& dir) {
  static const std::regex kDigest(
      R"re("(module|document)": "([^"]+)"([^{}]*)"word_hash": "[0-9a-f]{16}")re");
  std::string out;
  auto from = map.cbegin();
  for (std::sregex_iterator it(map.begin(), map.end(), kDigest), end; it != end; ++it) {
    const std::smatch& m = *it;
    int error = 0;
    const std::optional<ContentDigest> fnv =
        DigestOfFile(dir / m[2].str(), HashKind::kFnv1a, error);
    out.append(from, m[0].first);
    out += "\"" + m[1].str() + "\": \"" + m[2].str() + "\"" + m[3].str() + "\"hash\": \"" +
           HashText(fnv ? fnv->hash : 0) + "\"";
    from = m[0].second;
  }
  out.append(from, map.cend());
  return out;
}

// A run with the map leaves a module edited by hand as it is, says so, writes
// the others and ends with 2; --force, a run without the map, a run without
// a previous map, a module that is gone or already holds the new text are
// written as ever.
TEST_F(MapTool, AHandEditSurvivesARunWithTheMap) {
  const std::string edited =
      "Module src/eval.c was edited since the last run; nork stitch brings the edit into the "
      "document, nork run --force overwrites it\n";
  const std::string hand_edit = "sed -i '1i // mine' src/eval.c && rm main.c";
  const GuardRow rows[] = {
      {"edited", hand_edit, {"--map"}, 2, true},
      // The new text is all of the file's but the added line: the run's
      // comparison while writing must not take the file for unchanged.
      {"line added at the end", "echo '// mine' >> src/eval.c && rm main.c", {"--map"}, 2, true},
      {"forced", hand_edit, {"--map", "--force"}, 0, false},
      {"no map", hand_edit, {}, 0, false},
      {"no previous map", hand_edit + " && rm NORK_MAP.JSON", {"--map"}, 0, false},
      {"module gone", "rm src/eval.c main.c", {"--map"}, 0, false},
      {"same edit in both",
       "sed -i 's/+ 1/+ 2/' calc.txt src/eval.c && rm main.c",
       {"--map"},
       0,
       true},
      {"one module of two stubs",
       "printf '(*** A # FILE \"two.c\" ***)\\na\\n(*** ENDOF A ***)\\n(*** B # FILE \"two.c\" "
       "***)\\nb\\n(*** ENDOF B ***)\\n' >> calc.txt && '" +
           kEngine + "' --map > /dev/null && rm main.c",
       {"--map"},
       0,
       true},
      {"edited, earlier map", hand_edit, {"--map"}, 2, true, true},
      {"untouched, earlier map", "rm main.c", {"--map"}, 0, true, true},
  };
  for (const GuardRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    const std::string original = dir_.Read("src/eval.c");
    if (row.earlier_map) {
      const std::string map = dir_.Read("NORK_MAP.JSON");
      ASSERT_NE(map.find("word_hash"), std::string::npos);
      dir_.Write("NORK_MAP.JSON", WithEarlierHashes(map, dir_.path()));
      ASSERT_EQ(dir_.Read("NORK_MAP.JSON").find("word_hash"), std::string::npos);
    }
    ASSERT_EQ(testing::RunShell(Project(), row.edit).status, 0);
    const std::string before = dir_.Exists("src/eval.c") ? dir_.Read("src/eval.c") : "";
    const ProgramResult r = Engine(row.args);
    EXPECT_EQ(r.status, row.status) << r.out;
    EXPECT_EQ(r.out.find(edited) != std::string::npos, row.status == 2) << r.out;
    EXPECT_EQ(dir_.Read("src/eval.c"), row.kept ? before : original);
    EXPECT_TRUE(dir_.Exists("main.c"));
    if (row.status != 2) continue;
    // The next run still knows what the run before the edit wrote.
    const ProgramResult again = Engine(row.args);
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(dir_.Read("src/eval.c"), before);
    EXPECT_EQ(Engine({"--map", "--force"}).status, 0);
    EXPECT_EQ(dir_.Read("src/eval.c"), original);
  }
}

}  // namespace
}  // namespace nork
