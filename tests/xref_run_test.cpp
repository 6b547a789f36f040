// Back to the document: NORK_2's locations for editors and its source map,
// and the subcommands of nork that read an analysed run (check, xref,
// graph) or the map (locate, filter), on the examples and on a document with
// every fault they look for. Whole outputs are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/engine_run.h"
#include "tests/support/faults_document.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::kFaults;
using testing::MaskTime;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SettingsFileText;
using testing::TempDir;

// The build has to define these three macros as string literals. The directory part of the
// engine's path is used again in RunIn, as the value of NORK_DIR.
const std::string kEngine = NORK_2_PATH;
const std::string kNork = NORK_PATH;
const std::string kExamples = NORK_EXAMPLES_DIR;

// The name given to the settings must be that of the file written beside them: the programs get no
// document on their command line and find it through NORK.INI in the directory they run in.
void WriteFaults(const TempDir& dir) {
  dir.Write("faults.txt", kFaults);
  dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"faults.txt"})));
}

// The example's settings and documents, without what a run left there (the
// README's first command extracts the C example in place).
void CopyExample(const TempDir& dir, const std::string& name) {
  // The tests edit documents and write modules, so they work on a copy. The iterator does not go
  // into subdirectories, and a copy that fails throws, which ends the test instead of letting it
  // run on half an example.
  for (const auto& entry : fs::directory_iterator(fs::path(kExamples) / name)) {
    const fs::path file = entry.path().filename();
    if (file == "NORK.INI" || file.extension() == ".txt") fs::copy(entry.path(), dir.path() / file);
  }
}

// Without an input file the program is started directly and gets its arguments as they are. With
// one, a shell is started instead, for the sake of its redirection. In both cases the program runs
// in the test's directory, so relative names in `args` and `input_file` are looked up there.
ProgramResult RunIn(const std::string& program, const TempDir& dir, std::vector<std::string> args,
                    const std::string& input_file = "") {
  ProgramOptions options;
  // Set for nork as well as for the engine. When the program is /bin/sh, what the shell starts
  // inherits it.
  options.env = {{"NORK_DIR", fs::path(kEngine).parent_path().string()}};
  if (input_file.empty()) {
    options.args = std::move(args);
    return RunProgram(program, dir.path().string(), options);
  }
  // The quotes keep arguments with spaces whole, but none of the strings joined here may itself
  // hold a single quote. For the filter test the command reads '<nork>' 'filter' < 'cc.txt'.
  std::string command = "'" + program + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  options.args = {"-c", command + " < '" + input_file + "'"};
  return RunProgram("/bin/sh", dir.path().string(), options);
}

ProgramResult Tool(const TempDir& dir, std::vector<std::string> args) {
  return RunIn(kNork, dir, std::move(args));
}

// --locations adds lines on standard error and changes nothing else; --map
// alone writes the map and nothing else.
TEST(Locations, EveryDiagnosticOpenSlotAndCycleStepOnStandardError) {
  // Each run gets a directory of its own, so that both start from the same files and both NORK.RPT
  // files are there to compare at the end.
  TempDir plain;
  WriteFaults(plain);
  const ProgramResult without = RunIn(kEngine, plain, {});
  TempDir dir;
  WriteFaults(dir);
  const ProgramResult with = RunIn(kEngine, dir, {"--locations"});
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(MaskTime(with.out), MaskTime(without.out));
  // The report file is compared as well as standard output, so a location line that found its way
  // into either one fails the test.
  EXPECT_EQ(MaskTime(dir.Read("NORK.RPT")), MaskTime(plain.Read("NORK.RPT")));
  EXPECT_EQ(without.err, "");
  EXPECT_FALSE(plain.Exists("NORK_MAP.JSON"));
  EXPECT_EQ(
      with.err,
      "faults.txt:4: error: Several stubs of this name fill a slot without MULTIPLE; all are "
      "inserted. Add MULTIPLE to the slot or rename stubs.\n"
      "faults.txt:6: error: open slot: no stub fills 'Missing part'\n"
      "faults.txt:27: warning: END line outside any stub was ignored (a QUICK stub ends at a blank "
      "line). Remove it or fix the stub above.\n"
      "faults.txt:34: error: this slot closes a cycle and is left open: (*** Loop ***)\n"
      "faults.txt:33: note: the cycle passes through this stub: (*** Loop again ***)\n"
      "faults.txt:29: note: the cycle passes through this stub: (*** Loop ***)\n"
      "faults.txt:22: note: the cycle passes through this stub: (*** Body ***)\n"
      "faults.txt:2: note: the cycle begins at this main stub: (*** Main # FILE \"kv.pas\" ***)\n"
      "faults.txt:41: error: Unknown option \"COLOUR\" ignored; use: QUICK MULTIPLE OPTIONAL FILE "
      "INDENT COMMENT OVERRULE LEADER TRAILER SEPARATOR DEFAULT LINENUMBER.\n");
}

const std::string kFibMap =
    "{\n"
    "  \"format\": \"NORK_MAP\",\n"
    "  \"version\": 1,\n"
    "  \"settings\": \"NORK.INI\",\n"
    "  \"modules\": [\n"
    "    {\n"
    "      \"module\": \"fib.c\",\n"
    "      \"lines\": 34,\n"
    "      \"size\": 709,\n"
    "      \"word_hash\": \"d36057829a1b0d68\",\n"
    "      \"runs\": [\n"
    "        {\"line\": 3, \"count\": 1, \"document\": \"fibonacci.txt\", \"document_line\": 33, "
    "\"shift\": 0, \"stub\": \"Includes\"},\n"
    "        {\"line\": 5, \"count\": 1, \"document\": \"fibonacci.txt\", \"document_line\": 40, "
    "\"shift\": 0, \"stub\": \"Includes\"},\n"
    "        {\"line\": 6, \"count\": 1, \"document\": \"fibonacci.txt\", \"document_line\": 19, "
    "\"shift\": 0, \"stub\": \"Program\"},\n"
    "        {\"line\": 8, \"count\": 3, \"document\": \"fibonacci.txt\", \"document_line\": 45, "
    "\"shift\": 0, \"stub\": \"Functions\"},\n"
    "        {\"line\": 12, \"count\": 3, \"document\": \"fibonacci.txt\", \"document_line\": 63, "
    "\"shift\": 0, \"stub\": \"Trace\"},\n"
    "        {\"line\": 16, \"count\": 7, \"document\": \"fibonacci.txt\", \"document_line\": 49, "
    "\"shift\": 0, \"stub\": \"Functions\"},\n"
    "        {\"line\": 24, \"count\": 3, \"document\": \"fibonacci.txt\", \"document_line\": 21, "
    "\"shift\": 0, \"stub\": \"Program\"},\n"
    "        {\"line\": 28, \"count\": 3, \"document\": \"fibonacci.txt\", \"document_line\": 71, "
    "\"shift\": 4, \"stub\": \"Print the table\"},\n"
    "        {\"line\": 32, \"count\": 2, \"document\": \"fibonacci.txt\", \"document_line\": 25, "
    "\"shift\": 0, \"stub\": \"Program\"}\n"
    "      ],\n"
    "      \"made\": [\n"
    "        {\"line\": 1, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 17, \"stub\": \"Program\"},\n"
    "        {\"line\": 2, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 32, \"stub\": \"Includes\"},\n"
    "        {\"line\": 4, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 39, \"stub\": \"Includes\"},\n"
    "        {\"line\": 7, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 44, \"stub\": \"Functions\"},\n"
    "        {\"line\": 11, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 62, \"stub\": \"Trace\"},\n"
    "        {\"line\": 15, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 66, \"stub\": \"Trace\"},\n"
    "        {\"line\": 23, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 56, \"stub\": \"Functions\"},\n"
    "        {\"line\": 27, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 70, \"stub\": \"Print the table\"},\n"
    "        {\"line\": 31, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 74, \"stub\": \"Print the table\"},\n"
    "        {\"line\": 34, \"count\": 1, \"kind\": \"command\", \"document\": \"fibonacci.txt\", "
    "\"document_line\": 27, \"stub\": \"Program\"}\n"
    "      ]\n"
    "    }\n"
    "  ],\n"
    "  \"documents\": [\n"
    "    {\"document\": \"fibonacci.txt\", \"size\": 2656, \"word_hash\": \"8224744679adce56\"}\n"
    "  ]\n"
    "}\n";

TEST(SourceMap, RecordsEveryModuleLineAndLocateFindsIt) {
  TempDir dir;
  CopyExample(dir, "c");
  // This run has to come before the one with --map: it gives the output to compare with, and the
  // check below that no map exists would mean nothing afterwards.
  const std::string report_without_map = MaskTime(RunIn(kEngine, dir, {}).out);
  EXPECT_FALSE(dir.Exists("NORK_MAP.JSON"));
  const ProgramResult r = RunIn(kEngine, dir, {"--map"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(MaskTime(r.out), report_without_map);
  EXPECT_EQ(dir.Read("NORK_MAP.JSON"), kFibMap);
  // Looks for leftovers of writing the map: a file whose name is the map's with a dot in front,
  // whatever follows it, must not remain once the run has ended.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".NORK_MAP.JSON")) << entry.path();
  }

  // Two maps that locate must refuse: one is well-formed JSON with another version number, the
  // other breaks off halfway. They lie beside the good map, and the cases below choose them with
  // --map.
  dir.Write("v2.json", "{\"format\": \"NORK_MAP\", \"version\": 2, \"modules\": []}");
  dir.Write("cut.json", kFibMap.substr(0, kFibMap.size() / 2));
  // Status 0 means that the line came from a document. Status 1 means that it did not: the engine
  // made it, it lies past the module's end, or the module is not in the map. Status 2 means that
  // the question could not be dealt with, for want of a usable map or of a line number.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  for (const Case& c : {
           Case{{"fib.c:3"}, 0, "fibonacci.txt:33 Includes\n"},
           Case{{"fib.c:30"}, 0, "fibonacci.txt:73 Print the table\n"},
           Case{{"./fib.c:17"}, 0, "fibonacci.txt:50 Functions\n"},
           Case{{"fib.c:1"},
                1,
                "fibonacci.txt:17 Program (made by the engine: copy of the command line)\n"},
           Case{{"fib.c:35"}, 1, ""},
           Case{{"other.c:1"}, 1, ""},
           Case{{"--map", "NORK_MAP.JSON", "fib.c:12"}, 0, "fibonacci.txt:63 Trace\n"},
           Case{{"--map", "missing.json", "fib.c:12"}, 2, ""},
           Case{{"--map", "v2.json", "fib.c:12"}, 2, ""},
           Case{{"--map=cut.json", "fib.c:12"}, 2, ""},
           Case{{"fib.c"}, 2, ""},
       }) {
    std::vector<std::string> args = {"locate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult located = Tool(dir, args);
    // The place asked for is the last argument in all the cases, so a failure names it.
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(located.status, c.status) << located.err;
    EXPECT_EQ(located.out, c.out);
  }
}

// The filter on the real compiler's messages about an error put into the C
// example: the line goes back to the document, the column moves by the four
// columns of the slot the stub was inserted at.
TEST(SourceMap, FilterTakesCompilerMessagesBackToTheDocument) {
  // The messages have to come from a real compiler, so without one the test is skipped and not
  // failed.
  if (std::system("cc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  TempDir dir;
  CopyExample(dir, "c");
  std::string doc = dir.Read("fibonacci.txt");
  // This must happen before the engine runs, so that the module carries the error. The new text
  // adds no line break, so the line numbers in kFibMap still hold. If the example no longer had
  // the searched text, find would give npos and replace would throw.
  doc.replace(doc.find(": 10;"), 5, ": ten;");
  dir.Write("fibonacci.txt", doc);
  ASSERT_EQ(RunIn(kEngine, dir, {"--map"}).status, 0);
  ProgramOptions options;
  // LC_ALL=C keeps the messages in English for the search below, and the option leaves out colours
  // and quoted source lines. The compiler is meant to fail, so its status is not looked at; its
  // messages go to cc.txt, the filter's input.
  options.args = {"-c", "LC_ALL=C cc -fdiagnostics-plain-output -c fib.c > cc.txt 2>&1"};
  RunProgram("/bin/sh", dir.path().string(), options);
  const std::string compiler = dir.Read("cc.txt");
  // Stops here if the compiler words or places the error differently, since the rest relies on
  // column 43. Less the shift of 4 that is column 39 in the document.
  ASSERT_NE(compiler.find("fib.c:28:43: error: 'ten' undeclared"), std::string::npos) << compiler;
  const ProgramResult r = RunIn(kNork, dir, {"filter"}, "cc.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  // The expected text is made from the compiler's own output, because the rest of its wording
  // differs between compilers.
  std::string expected = compiler;
  // The longer pattern has to go first. If "fib.c:28:" were replaced before it, "fib.c:28:43:"
  // would turn into "fibonacci.txt:71:43:" and keep the module's column.
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"fib.c:28:43:", "fibonacci.txt:71:39:"},
        {"fib.c:28:", "fibonacci.txt:71:"}}) {
    // Searching again from the same position ends, because neither replacement contains the
    // pattern it stands for.
    for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at)) {
      expected.replace(at, from.size(), to);
    }
  }
  EXPECT_EQ(r.out, expected);
  EXPECT_NE(r.out.find("fibonacci.txt:71:39: error: 'ten' undeclared"), std::string::npos);

  // Places of lines the engine made, of other files and of no file stay.
  const std::string text = "fib.c:1: x\nfib.c:99:2: y\n(see fib.c:3) and stdio.h:3\nfib.c:\n";
  dir.Write("in.txt", text);
  EXPECT_EQ(RunIn(kNork, dir, {"filter"}, "in.txt").out,
            "fib.c:1: x\nfib.c:99:2: y\n(see fibonacci.txt:33) and stdio.h:3\nfib.c:\n");
}

struct CheckCase {
  // Becomes the end of the test's name, so it must be unique in its table and made of letters,
  // digits and underscores, as GoogleTest demands.
  std::string name;
  std::string example;  // "" for the fault document
  std::vector<std::string> args;
  int status;
  std::string out;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// namespace of CheckCase. Without it a failing case would be shown as the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture is empty because what to put into the directory depends on the parameter, which the
// test body reads.
class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, TellsEveryFindingInTheFormOfCompilers) {
  const CheckCase& c = GetParam();
  TempDir dir;
  if (c.example.empty()) {
    WriteFaults(dir);
  } else {
    CopyExample(dir, c.example);
  }
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramResult r = Tool(dir, args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, c.out);
  // Looks for a module of either kind of case without asking which one is running. CopyExample
  // brings only settings and .txt files, so a module found here could come only from check. The
  // last line makes sure that the store was erased at the end.
  EXPECT_FALSE(dir.Exists("kv.pas"));
  EXPECT_FALSE(dir.Exists("fib.c"));
  EXPECT_FALSE(dir.Exists("NORK_SEG.TMP"));
}

// Two main stubs of one module file, named two ways: an error at the later.
TEST(CheckModules, TwoMainStubsOfOneModuleFile) {
  TempDir dir;
  dir.Write("two.txt",
            "(*** A # FILE \"same.c\" ***)\n(*** ENDOF A ***)\n"
            "(*** B # FILE \"./same.c\" ***)\n(*** ENDOF B ***)\n");
  dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"two.txt"})));
  const ProgramResult r = Tool(dir, {"check", "--strict"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "two.txt:3: error: Module file ./same.c of the main stub at two.txt:1 is written "
            "twice: this later stub's module replaces the earlier one. Give each module file one "
            "main stub.\n");
  // The map holds the module the file holds: the later stub's.
  ASSERT_EQ(RunIn(kEngine, dir, {"--map"}).status, 0);
  // The map comes from the engine, since check writes none. Asking for same.c must find the module
  // that stub B names ./same.c; the search below shows that no entry under the earlier stub's
  // spelling is left.
  const ProgramResult located = Tool(dir, {"locate", "same.c:1"});
  EXPECT_EQ(located.out, "two.txt:3 B (made by the engine: copy of the command line)\n");
  EXPECT_EQ(dir.Read("NORK_MAP.JSON").find("\"module\": \"same.c\""), std::string::npos);
}

// Output that cannot be written is a failure, not a finished command.
TEST(CheckModules, OutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  WriteFaults(dir);
  for (const std::string command : {"check", "xref", "graph"}) {
    SCOPED_TRACE(command);
    // On Linux each write to /dev/full fails as on a full disk. A shell does the redirection, and
    // exec puts nork in its place, so the status seen is nork's own. It must be 2, to be told from
    // the 1 that stands for findings under --strict.
    const ProgramResult r =
        RunIn("/bin/sh", dir, {"-c", "exec '" + kNork + "' " + command + " > /dev/full"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nork " + command + ": cannot write the output"), std::string::npos)
        << r.err;
  }
}

const std::string kFaultsCheck =
    "faults.txt:4: error: Several stubs of this name fill a slot without MULTIPLE; all are "
    "inserted. Add MULTIPLE to the slot or rename stubs.\n"
    "faults.txt:6: error: open slot: no stub fills 'Missing part'\n"
    "faults.txt:12: warning: 'kvget' and 'kv_get' (faults.txt:5) are one name\n"
    "faults.txt:19: note: twins of 'Declarations' go in the order faults.txt:19, faults.txt:16; in "
    "the documents: faults.txt:16, faults.txt:19\n"
    "faults.txt:25: warning: 'End of input' begins with the END string ENDOF, so it ends stub "
    "'Body' here\n"
    "faults.txt:27: warning: END line outside any stub was ignored (a QUICK stub ends at a blank "
    "line). Remove it or fix the stub above.\n"
    "faults.txt:34: error: this slot closes a cycle and is left open: (*** Loop ***)\n"
    "faults.txt:33: note: the cycle passes through this stub: (*** Loop again ***)\n"
    "faults.txt:29: note: the cycle passes through this stub: (*** Loop ***)\n"
    "faults.txt:22: note: the cycle passes through this stub: (*** Body ***)\n"
    "faults.txt:2: note: the cycle begins at this main stub: (*** Main # FILE \"kv.pas\" ***)\n"
    "faults.txt:35: warning: END line names 'WRONGNAME' but closes stub 'Loop again'\n"
    "faults.txt:37: warning: stub 'Unused' is used by no module\n"
    "faults.txt:41: error: Unknown option \"COLOUR\" ignored; use: QUICK MULTIPLE OPTIONAL FILE "
    "INDENT COMMENT OVERRULE LEADER TRAILER SEPARATOR DEFAULT LINENUMBER.\n"
    "faults.txt:41: warning: stub 'Bad' is used by no module\n";

// The first two rows share one text and differ in status alone: findings make check fail only
// under --strict. NoSettings copies an example that has a NORK.INI, so its status 2 also shows
// that --settings does not fall back on that file. The lambda makes the row's name the end of the
// test's name, as in Table/Check.TellsEveryFindingInTheFormOfCompilers/Faults.
INSTANTIATE_TEST_SUITE_P(
    Table, Check,
    ::testing::Values(CheckCase{"Faults", "", {}, 0, kFaultsCheck},
                      CheckCase{"FaultsStrict", "", {"--strict"}, 1, kFaultsCheck},
                      CheckCase{"CleanExample", "c", {"--strict"}, 0, ""},
                      CheckCase{
                          "Tutorial",
                          "tutorial",
                          {"--strict"},
                          1,
                          "greet.txt:13: error: Several stubs of this name fill a slot without "
                          "MULTIPLE; all are inserted. Add MULTIPLE to the slot or rename stubs.\n"
                          "greet.txt:14: error: open slot: no stub fills 'Say goodbye'\n"},
                      CheckCase{"NoSettings", "c", {"--settings", "NONE.INI"}, 2, ""}),
    [](const auto& info) { return info.param.name; });

// A run and nork check agree: the same status under --strict, every line
// the run tells on standard error told by check in the same words, and every
// error check finds told by the run.
struct AgreeCase {
  std::string name;
  std::string document;       // written as doc.txt; "" for the fault document
  std::string settings_edit;  // a line of NORK.INI replaced: "OLD|NEW"
};

void PrintTo(const AgreeCase& c, std::ostream* os) {
  *os << c.name;
}

// Each line has to end in a newline: "a\nb" gives just "a", and an empty text gives no lines. An
// empty line in the middle is kept as an empty string.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // `end` gets its value in the condition, before the body or the step to the next line reads it.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class RunAndCheck : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(RunAndCheck, AgreeOnStatusAndFindings) {
  const AgreeCase& c = GetParam();
  TempDir dir;
  // The fault document brings its own settings, so `settings_edit` has no effect in this branch.
  if (c.document.empty()) {
    WriteFaults(dir);
  } else {
    dir.Write("doc.txt", c.document);
    std::string settings = SettingsFileText(testing::ReportingSettings({"doc.txt"}));
    if (!c.settings_edit.empty()) {
      // The text before the bar must occur in the settings, or replace throws; its first
      // occurrence is the one changed. "BOTH  |XBOTH " puts six characters in place of six, so
      // what follows on that line stays in its column.
      const size_t bar = c.settings_edit.find('|');
      const std::string old = c.settings_edit.substr(0, bar);
      settings.replace(settings.find(old), old.size(), c.settings_edit.substr(bar + 1));
    }
    dir.Write("NORK.INI", settings);
  }
  // check goes first because it writes no module, so the run after it still starts from the
  // documents and settings written above.
  const ProgramResult check = Tool(dir, {"check", "--strict"});
  const ProgramResult run = RunIn(kEngine, dir, {"--strict", "--locations"});
  EXPECT_EQ(run.status, check.status) << run.err << "--- check:\n" << check.out;
  const std::vector<std::string> told = LinesOf(run.err);
  const std::vector<std::string> found = LinesOf(check.out);
  // In this direction all lines count, warnings and notes included: whatever the run tells, check
  // must tell in the same words.
  for (const std::string& line : told) {
    EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;
  }
  for (const std::string& line : found) {
    if (line.find(": error: ") == std::string::npos) continue;
    EXPECT_NE(std::find(told.begin(), told.end(), line), told.end()) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunAndCheck,
    ::testing::Values(
        AgreeCase{"Faults", "", ""},
        AgreeCase{"CycleAndOpenSlot",
                  "(*** Main # FILE \"m.pas\" ***)\nbegin\n(*** B ***)\n(*** Open ***)\nend.\n"
                  "(*** ENDOF Main ***)\n(*** B ***)\nb;\n(*** Main ***)\n(*** ENDOF B ***)\n",
                  ""},
        AgreeCase{"OpenSlotInTwoModules",
                  "(*** A # FILE \"a.pas\" ***)\n(*** Shared ***)\n(*** ENDOF A ***)\n"
                  "(*** B # FILE \"b.pas\" ***)\n(*** Shared ***)\n(*** ENDOF B ***)\n"
                  "(*** Shared ***)\n(*** Nothing ***)\nx;\n(*** ENDOF Shared ***)\n",
                  ""},
        AgreeCase{"Clean", "(*** A # FILE \"a.pas\" ***)\nbegin end.\n(*** ENDOF A ***)\n", ""},
        AgreeCase{"NoMainStub", "(*** A ***)\nx;\n(*** ENDOF A ***)\n", ""},
        AgreeCase{"WrongSyntax", "/*** A # FILE \"a.c\" ***/\nint x;\n/*** ENDOF A ***/\n", ""},
        AgreeCase{"RejectedSettings", "(*** A # FILE \"a.pas\" ***)\n(*** ENDOF A ***)\n",
                  "BOTH  |XBOTH "},
        AgreeCase{"SharedModule",
                  "(*** A # FILE \"same.c\" ***)\n(*** ENDOF A ***)\n"
                  "(*** B # FILE \"same.c\" ***)\n(*** ENDOF B ***)\n",
                  ""}),
    [](const auto& info) { return info.param.name; });

// A note on the settings file is a finding at its first line, told by the
// run's locations and by nork check in the same words.
TEST(RunAndCheckNotes, ARejectedSettingsFileIsAFindingForBoth) {
  TempDir dir;
  dir.Write("doc.txt", "(*** A # FILE \"a.pas\" ***)\n(*** ENDOF A ***)\n");
  std::string settings = SettingsFileText(testing::ReportingSettings({"doc.txt"}));
  settings.replace(settings.find("BOTH  "), 6, "XBOTH ");
  dir.Write("NORK.INI", settings);
  // Searched for and not compared whole, as other findings may stand around it. The newline at its
  // end makes sure that nothing follows the message on its line.
  const std::string line =
      "NORK.INI:1: warning: Settings file NORK.INI rejected (the message destination is not "
      "TERMINAL, FILE, BOTH or NONE); the default settings are used.\n";
  EXPECT_NE(RunIn(kEngine, dir, {"--locations"}).err.find(line), std::string::npos);
  EXPECT_NE(Tool(dir, {"check"}).out.find(line), std::string::npos);
}

TEST(Xref, ListsEveryNameWithItsStubsSlotsAndModules) {
  TempDir dir;
  WriteFaults(dir);
  const ProgramResult r = Tool(dir, {"xref"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Bad\n"
            "  stubs:\n"
            "    faults.txt:41\n"
            "  slots: none\n"
            "  modules: none\n"
            "Body\n"
            "  stubs:\n"
            "    faults.txt:22\n"
            "  slots:\n"
            "    faults.txt:8 in Main\n"
            "  modules: kv.pas\n"
            "Declarations\n"
            "  stubs:\n"
            "    faults.txt:19 QUICK LEADER\n"
            "    faults.txt:16 QUICK\n"
            "  slots:\n"
            "    faults.txt:4 in Main\n"
            "  modules: kv.pas\n"
            "kvget\n"
            "  stubs:\n"
            "    faults.txt:12\n"
            "  slots:\n"
            "    faults.txt:5 in Main\n"
            "  modules: kv.pas\n"
            "Loop\n"
            "  stubs:\n"
            "    faults.txt:29\n"
            "  slots:\n"
            "    faults.txt:24 in Body\n"
            "    faults.txt:34 in Loop again\n"
            "  modules: kv.pas\n"
            "Loop again\n"
            "  stubs:\n"
            "    faults.txt:33\n"
            "  slots:\n"
            "    faults.txt:30 in Loop\n"
            "  modules: kv.pas\n"
            "Main\n"
            "  stubs:\n"
            "    faults.txt:2 FILE \"kv.pas\"\n"
            "  slots: none\n"
            "  modules: kv.pas\n"
            "Missing part\n"
            "  stubs: none\n"
            "  slots:\n"
            "    faults.txt:6 in Main\n"
            "  modules: none\n"
            "Unused\n"
            "  stubs:\n"
            "    faults.txt:37\n"
            "  slots: none\n"
            "  modules: none\n");

  // The JSON is checked on another document, one with an open slot: 'Say goodbye' has empty lists
  // of stubs and modules, and these are written as [] and not left out. "reduced" is the name in
  // capitals without its space. The version 2 is that of this listing and has nothing to do with
  // the version 1 of the map.
  TempDir tutorial;
  CopyExample(tutorial, "tutorial");
  const ProgramResult json = Tool(tutorial, {"xref", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "{\n"
      "  \"version\": 2,\n"
      "  \"names\": [\n"
      "    {\"name\": \"Greet\", \"reduced\": \"GREET\",\n"
      "     \"stubs\": [{\"file\": \"greet.txt\", \"line\": 22, \"options\": {\"QUICK\": true}, "
      "\"used\": true}, {\"file\": \"greet.txt\", \"line\": 25, \"options\": {\"QUICK\": true}, "
      "\"used\": true}],\n"
      "     \"slots\": [{\"file\": \"greet.txt\", \"line\": 13, \"options\": {}, \"in\": "
      "\"Program\"}],\n"
      "     \"modules\": [{\"module\": \"hello.pas\", \"selected\": true}]},\n"
      "    {\"name\": \"Program\", \"reduced\": \"PROGRAM\",\n"
      "     \"stubs\": [{\"file\": \"greet.txt\", \"line\": 10, \"options\": {\"FILE\": "
      "\"hello.pas\", \"COMMENT\": \"OFF\"}, \"used\": true}],\n"
      "     \"slots\": [],\n"
      "     \"modules\": [{\"module\": \"hello.pas\", \"selected\": true}]},\n"
      "    {\"name\": \"Say goodbye\", \"reduced\": \"SAYGOODBYE\",\n"
      "     \"stubs\": [],\n"
      "     \"slots\": [{\"file\": \"greet.txt\", \"line\": 14, \"options\": {}, \"in\": "
      "\"Program\"}],\n"
      "     \"modules\": []}\n"
      "  ]\n"
      "}\n");
}

// A name in Latin-1 with a control character and the characters that JSON,
// XML and DOT give a meaning: the JSON is UTF-8 with every odd byte escaped,
// the DOT labels show the control character as an escape and é as UTF-8.
TEST(Xref, OddNamesGiveUtf8JsonAndDot) {
  TempDir dir;
  // A hexadecimal escape in a literal takes in all the hex digits that follow it, so the spaces
  // after \xe9 and \x01 also mark where these bytes end.
  const std::string name = "Caf\xe9 \x01 \"<&>\\";
  dir.Write("odd.txt", "(*** Main # FILE \"m.out\" ***)\n(*** " + name +
                           " ***)\n(*** ENDOF Main ***)\n(*** " + name +
                           " ***)\nx\n(*** ENDOF ***)\n");
  dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"odd.txt"})));
  // True when the text has no control character but the newline and no raw byte 0xe9. In UTF-8 é
  // is the two bytes c3 a9, so a lone e9 would be the Latin-1 byte passed through unchanged. The
  // cast is needed because char may be signed, and 0xe9 would then count as less than 0x20.
  const auto plain_text = [](const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return (u < 0x20 && c != '\n') || u == 0x7f || u == 0xe9;
    });
  };

  const ProgramResult json = Tool(dir, {"xref", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(R"({"name": "Caf\u00e9 \u0001 \"<&>\\", )"), std::string::npos)
      << json.out;
  EXPECT_TRUE(plain_text(json.out)) << json.out;
  // Stricter than plain_text: the JSON must be pure ASCII, while the DOT text below may hold é as
  // two bytes.
  EXPECT_TRUE(std::all_of(json.out.begin(), json.out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));

  const ProgramResult dot = Tool(dir, {"graph"});
  EXPECT_EQ(dot.status, 0) << dot.err;
  // The label in the output has two backslashes before x01, which DOT draws as one, so the reader
  // sees \x01. The three backslashes before "nodd" are the escaped backslash that ends the name,
  // then the \n that starts the label's second line.
  EXPECT_NE(dot.out.find("[label=\"Caf\xc3\xa9 \\\\x01 \\\"<&>\\\\\\nodd.txt:4\"]"),
            std::string::npos)
      << dot.out;
  EXPECT_TRUE(plain_text(dot.out)) << dot.out;

  // Only the drawing needs Graphviz. The checks above have already run, and a failure among them
  // still counts when the rest is skipped.
  if (std::system("dot -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Graphviz dot";
  const ProgramResult svg = Tool(dir, {"graph", "--svg", "odd.svg"});
  EXPECT_EQ(svg.status, 0) << svg.err;
  const std::string drawing = dir.Read("odd.svg");
  EXPECT_NE(drawing.find("Caf\xc3\xa9 \\x01"), std::string::npos) << drawing;
  EXPECT_TRUE(plain_text(drawing));
}

TEST(Graph, DrawsTheStructureWithItsFaultsStandingOut) {
  TempDir dir;
  WriteFaults(dir);
  const ProgramResult r = Tool(dir, {"graph"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "digraph nork {\n"
            "  rankdir=LR;\n"
            "  node [shape=box, style=rounded, fontname=\"Helvetica\", fontsize=10];\n"
            "  edge [fontname=\"Helvetica\", fontsize=9];\n"
            "  s0 [label=\"Main\\nfaults.txt:2\"];\n"
            "  s1 [label=\"kvget\\nfaults.txt:12\"];\n"
            "  s2 [label=\"Declarations\\nfaults.txt:16\"];\n"
            "  s3 [label=\"Declarations\\nfaults.txt:19\"];\n"
            "  s4 [label=\"Body\\nfaults.txt:22\"];\n"
            "  s5 [label=\"Loop\\nfaults.txt:29\"];\n"
            "  s6 [label=\"Loop again\\nfaults.txt:33\"];\n"
            "  s7 [label=\"Unused\\nfaults.txt:37\\nunused\", style=\"rounded,filled,dashed\", "
            "fillcolor=\"#e0e0e0\", color=\"#808080\"];\n"
            "  s8 [label=\"Bad\\nfaults.txt:41\\nunused\", style=\"rounded,filled,dashed\", "
            "fillcolor=\"#e0e0e0\", color=\"#808080\"];\n"
            "  m0 [shape=folder, style=filled, fillcolor=\"#d8e6f8\", label=\"kv.pas\"];\n"
            "  m0 -> s0;\n"
            "  s0 -> s3 [label=\"Declarations\"];\n"
            "  s0 -> s1 [label=\"kv_get\"];\n"
            "  o0 [shape=octagon, style=\"\", color=red, fontcolor=red, label=\"open "
            "slot\\nMissing part\\nfaults.txt:6\"];\n"
            "  s0 -> o0 [color=red];\n"
            "  s0 -> s4 [label=\"Body\"];\n"
            "  s4 -> s5 [label=\"Loop\"];\n"
            "  s5 -> s6 [label=\"Loop again\"];\n"
            "  s3 -> s2 [style=dashed, label=\"then\"];\n"
            "  s6 -> s5 [color=red, fontcolor=red, style=bold, label=\"cut: Loop\"];\n"
            "}\n");

  if (std::system("dot -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Graphviz dot";
  const ProgramResult svg = Tool(dir, {"graph", "--svg", "kv.svg"});
  EXPECT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(svg.out, "");
  // Looks just for the start of an SVG element, because the layout of the drawing depends on the
  // Graphviz that is installed.
  EXPECT_NE(dir.Read("kv.svg").find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace nork
