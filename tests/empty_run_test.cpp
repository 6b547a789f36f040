// Runs that find nothing to do say why: a document without command lines in
// the syntax of the settings (and the syntax of nork init its lines look
// like), a run that writes no module. NORK_2 tells it in its report, in the
// report file and as locations; nork check tells the same locations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/syntax_presets.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

namespace fs = std::filesystem;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kEngine = NORK_2_PATH;
const std::string kNork = NORK_PATH;
const std::string kNoMainStub = "No module was written: no main stub (FILE option) was found";
// How the messages spell the pascal preset; most rows below have it in NORK.INI.
const std::string kPascalSyntax = "(brackets (* *), command character *)";

// Both programs get NORK_DIR, set to the directory that holds the engine.
ProgramResult RunIn(const std::string& program, const TempDir& dir, std::vector<std::string> args) {
  ProgramOptions options;
  options.env = {{"NORK_DIR", fs::path(kEngine).parent_path().string()}};
  options.args = std::move(args);
  return RunProgram(program, dir.path().string(), options);
}

// A main stub with one line of code, in the syntax of the preset.
std::string MainStubIn(const SyntaxPreset& p) {
  // For pascal, "(*" and '*' give "(***" here and "***)" for the closing side.
  const std::string open = std::string(p.left) + p.command + p.command;
  // The first command character is made a string because adding two chars would give a number.
  const std::string close = std::string(1, p.command) + p.command + std::string(p.right);
  return "Some prose.\n" + open + " Main " + p.marker + " FILE \"x.out\" " + close + "\ncode\n" +
         open + " ENDOF " + close + "\n";
}

// `name` must be a preset that FindSyntaxPreset knows, since its result is dereferenced at once.
const SyntaxPreset& Preset(std::string_view name) {
  return *FindSyntaxPreset(name);
}

// Line ends are dropped and blank lines kept. Empty text gives no lines at all, so silent standard
// error equals an empty list of locations.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `text` that are not progress of an ordinary run.
std::vector<std::string> AddedLines(const std::string& text) {
  // Works by exclusion: a line that matches none of the known progress forms is kept, so an
  // unexpected message makes the comparison with a row fail.
  std::vector<std::string> added;
  for (const std::string& line : Lines(text)) {
    const bool progress = line.empty() || line.starts_with("=====") || line.starts_with("-----") ||
                          line.starts_with("Scanning file: ") ||
                          line.starts_with("Generating file: ") || line.starts_with("Number of ") ||
                          line.starts_with("Used (CPU) time") || line == "See you next time !";
    if (!progress) {
      added.push_back(line);
    }
  }
  return added;
}

// One case: the files and settings to set up, and what the engine and nork check must then say.
// The lists are compared whole and in order for the engine.
struct Row {
  std::string name;
  std::string syntax;  // the preset of NORK.INI
  // Name and text of each document, in the order they enter INPUT_FILES.
  std::vector<std::pair<std::string, std::string>> documents;
  std::string modules_mode = "OMITTED";
  std::vector<std::string> added;      // report lines that a plain run has not
  std::vector<std::string> locations;  // on standard error with --locations
  int status;                          // with --strict
};

// Builds one row for each preset but pascal, with a document in that syntax under pascal settings,
// then adds the single cases by hand.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const SyntaxPreset& p : SyntaxPresets()) {
    // A pascal document under pascal settings is understood and writes its module; the row
    // AModuleWritten covers that.
    if (p.name == "pascal") continue;
    const std::string name(p.name);
    const std::string hint = "these lines look like the " + name + " syntax: nork init --syntax " +
                             name + " --force prog.txt";
    const std::string no_lines = "no command lines in the syntax of NORK.INI " + kPascalSyntax;
    // The report gives the reason and the hint as two lines, while the location joins them with ";
    // " into one. The missing main stub belongs to no document, so it is located at NORK.INI:1.
    rows.push_back(
        {"DocumentIn" + name,
         "pascal",
         {{"prog.txt", MainStubIn(p)}},
         "OMITTED",
         {"prog.txt: " + no_lines, hint, kNoMainStub},
         {"prog.txt:2: warning: " + no_lines + "; " + hint, "NORK.INI:1: warning: " + kNoMainStub},
         1});
  }
  const std::string pascal_in_c =
      "no command lines in the syntax of NORK.INI (brackets /* */, command character *)";
  // The hint names both documents, though only the first looks like pascal, and quotes the name
  // that contains a blank.
  const std::string pascal_hint =
      "these lines look like the pascal syntax: nork init --syntax pascal --force prog.txt "
      "'my notes.txt'";
  rows.push_back(
      {"PascalDocumentsUnderC",
       "c",
       {{"prog.txt", MainStubIn(Preset("pascal"))}, {"my notes.txt", "prose\n"}},
       "OMITTED",
       {"prog.txt: " + pascal_in_c, pascal_hint, "my notes.txt: " + pascal_in_c, kNoMainStub},
       {"prog.txt:2: warning: " + pascal_in_c + "; " + pascal_hint,
        "my notes.txt:1: warning: " + pascal_in_c, "NORK.INI:1: warning: " + kNoMainStub},
       1});
  // With INPUT_COUNT 0 there is no document to complain about, so just the missing main stub is
  // told.
  rows.push_back({"NoDocuments",
                  "pascal",
                  {},
                  "OMITTED",
                  {kNoMainStub},
                  {"NORK.INI:1: warning: " + kNoMainStub},
                  1});
  rows.push_back(
      {"AnEmptyDocument",
       "pascal",
       {{"prog.txt", ""}},
       "OMITTED",
       {"prog.txt: no command lines in the syntax of NORK.INI " + kPascalSyntax, kNoMainStub},
       {"prog.txt:1: warning: no command lines in the syntax of NORK.INI " + kPascalSyntax,
        "NORK.INI:1: warning: " + kNoMainStub},
       1});
  // The command lines are recognized here, so the syntax is not blamed; the stub merely lacks a
  // FILE option.
  rows.push_back({"NoMainStub",
                  "pascal",
                  {{"prog.txt", "(*** Part ***)\ncode\n(*** ENDOF ***)\n"}},
                  "OMITTED",
                  {kNoMainStub},
                  {"NORK.INI:1: warning: " + kNoMainStub},
                  1});
  // Differs from kNoMainStub: a main stub exists and is counted, but the mode EXTRACTED leaves it
  // out because the module list does not select it.
  const std::string none_selected =
      "No module was written: the module list of NORK.INI selects none of the 1 main stubs "
      "(FILE option)";
  rows.push_back({"NoMainStubSelected",
                  "pascal",
                  {{"prog.txt", MainStubIn(Preset("pascal"))}},
                  "EXTRACTED",
                  {none_selected},
                  {"NORK.INI:1: warning: " + none_selected},
                  1});
  // The counterpart of the other rows: a run that writes its module adds no line and passes
  // --strict.
  rows.push_back({"AModuleWritten",
                  "pascal",
                  {{"prog.txt", MainStubIn(Preset("pascal"))}},
                  "OMITTED",
                  {},
                  {},
                  0});
  return rows;
}

// Each row runs in a fresh directory: first the engine with --strict and --locations, then without
// options, then nork check on the same files. Where a hint was expected for a single document, its
// command is carried out and the engine run once more.
TEST(EmptyRun, SaysWhyOnceAndCheckAgrees) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    SETTINGS s = SettingsWithSyntax(Preset(row.syntax));
    // BOTH sends the report to standard output and to NORK.RPT, which are compared with the same
    // list.
    s.DESTINATION = MakeText("BOTH");
    s.MODULES_MODE = MakeText(row.modules_mode);
    s.INPUT_COUNT = static_cast<int16_t>(row.documents.size());
    for (size_t i = 0; i < row.documents.size(); ++i) {
      s.INPUT_FILES[i] = MakeFileSpec(row.documents[i].first);
      dir.Write(row.documents[i].first, row.documents[i].second);
    }
    dir.Write("NORK.INI", SettingsFileText(s));

    const ProgramResult run = RunIn(kEngine, dir, {"--strict", "--locations"});
    EXPECT_EQ(run.status, row.status) << run.out;
    EXPECT_EQ(AddedLines(run.out), row.added) << run.out;
    EXPECT_EQ(AddedLines(dir.Read("NORK.RPT")), row.added);
    EXPECT_EQ(Lines(run.err), row.locations);
    EXPECT_EQ(RunIn(kEngine, dir, {}).status, 0) << "only --strict makes them count";

    const ProgramResult check = RunIn(kNork, dir, {"check", "--strict"});
    EXPECT_EQ(check.status, row.status) << check.out;
    // The output of nork check may hold other lines too, so each location is searched for; the
    // added line feed makes sure that nothing follows it on its line.
    for (const std::string& location : row.locations) {
      EXPECT_NE(check.out.find(location + "\n"), std::string::npos) << location << "\n"
                                                                    << check.out;
    }

    // The nork init line shown is the way out: after it the run writes its module.
    if (row.added.size() > 1 && row.added[1].starts_with("these lines")) {
      std::vector<std::string> init;
      // The 7 skips ": nork ", which leaves the arguments: "init --syntax", the preset's name,
      // "--force prog.txt".
      std::istringstream words(row.added[1].substr(row.added[1].find(": nork ") + 7));
      for (std::string word; words >> word;) init.push_back(word);
      // Splitting at blanks would tear 'my notes.txt' apart and keep its quotes, so the row with
      // two documents is left out.
      if (row.documents.size() == 1) {
        ASSERT_EQ(RunIn(kNork, dir, init).status, 0);
        const ProgramResult again = RunIn(kEngine, dir, {"--strict"});
        EXPECT_EQ(again.status, 0) << again.out;
        EXPECT_TRUE(dir.Exists("x.out"));
      }
    }
  }
}

// Without a settings file the commands that read one name it with the
// reason and tell how to write one.
TEST(EmptyRun, AMissingSettingsFileIsNamedWithTheWayToWriteOne) {
  // The directory starts empty, so each command fails on NORK.INI itself. Status 2 sets this apart
  // from the 1 that warnings give under --strict.
  TempDir dir;
  for (const std::string command : {"check", "xref", "graph"}) {
    const ProgramResult r = RunIn(kNork, dir, {command});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "nork " + command +
                         ": cannot read the settings file NORK.INI: No such file or directory\n"
                         "  run nork init to write one\n");
  }
  dir.Write("NORK.INI", "");
  fs::permissions(dir.path() / "NORK.INI", fs::perms::none);
  if (::access((dir.path() / "NORK.INI").c_str(), R_OK) != 0) {  // not as root
    // The file exists but cannot be read. The whole text is compared, so this also checks that the
    // advice to run nork init is absent.
    EXPECT_EQ(RunIn(kNork, dir, {"check"}).err,
              "nork check: cannot read the settings file NORK.INI: Permission denied\n");
  }
}

}  // namespace
}  // namespace nork
