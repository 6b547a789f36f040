// End-to-end runs of NORK_2 at the limits of the system and on bad input:
// every run ends with its own message, never with a crash, and never loses a
// module file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kEnd = "See you next time !";
const std::string kDiskFull =
    "Error: disk full. NoRK will stop. Take care of more disk space next time.";

// One run: the files it starts from and what it must end with.
struct BadInputCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // written before the run
  std::vector<std::pair<std::string, std::string>> links;  // link -> target, made before the run
  std::vector<std::string> sources;                        // INPUT FILES of NORK.INI
  std::optional<std::string> ini;       // NORK.INI as given, in place of the written one
  bool no_ini = false;                  // no NORK.INI at all
  std::optional<std::string> messages;  // a NORK_MSG.DAT of its own
  long long file_size_limit = 0;
  std::vector<std::string> args;  // the engine's options

  // The defaults from here on describe a run without trouble: status 0, the goodbye line last, no
  // segment store left and nothing on standard error. A case sets what differs from that.
  int status = 0;
  std::string last_line = kEnd;     // the last line on the terminal ("": not checked)
  std::vector<std::string> lines;   // lines that must be on the terminal
  std::vector<std::string> absent;  // texts that must not be on the terminal
  std::vector<std::pair<std::string, std::string>> outputs;  // files with their bytes afterwards
  std::vector<std::pair<std::string, std::string>> output_lines;  // a file and one of its lines
  bool segment_store_left = false;
  bool inputs_kept = false;  // NORK.INI and every file written before keep their bytes
  std::string error;         // standard error contains this (empty: standard error stays empty)
};

// Default settings with the case's source files put in. A case that needs any other setting builds
// the whole text itself and gives it in `ini`, which then takes the place of this one.
std::string IniFor(const BadInputCase& c) {
  SETTINGS s = DefaultSettings();
  s.INPUT_COUNT = static_cast<int16_t>(c.sources.size());
  for (size_t i = 0; i < c.sources.size(); ++i) s.INPUT_FILES[i] = MakeFileSpec(c.sources[i]);
  return SettingsFileText(s);
}

// Splits at line feeds alone, so a CR would stay in its line. A last line without a line feed
// counts, a final line feed adds no empty line, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Compares whole lines, trailing blanks included. That is why several of the expected diagnostics
// below end in a blank.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text)) {
    if (l == line) return true;
  }
  return false;
}

// --- documents -------------------------------------------------------------

std::string Repeat(const std::string& line, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += line;
  return text;
}

// A main stub written to `file` with the given code lines; its module is the
// same text, since a main stub copies its command lines.
std::string MainStub(const std::string& file, const std::string& code) {
  return "(*** MAIN # FILE \"" + file + "\" ***)\n" + code + "(*** ENDOF MAIN ***)\n";
}

// `count` stubs without code, 120-character names: with the name ENDOF of
// each END line they take 125 * count characters of the string space.
std::string NamedStubs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string name = "N" + std::to_string(i);
    // The X's are added behind the number, so the names stay distinct after padding: N1 and N10
    // differ in their third character.
    name.resize(120, 'X');
    text += "(*** " + name + " ***)\n(*** ENDOF ***)\n";
  }
  return text;
}

// The i-th of the shortest names that do not begin with Z: 36 of one
// character, 36 * 37 of two, then three.
std::string ChainName(int i) {
  const std::string all = ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Leaves out the final Z, so that no stub name begins like the END string Z that Chain uses.
  // Letters are upper case alone, since names that differ only in case are the same name.
  const std::string first = all.substr(0, 36);
  auto at = [](const std::string& set, int k) { return set[static_cast<size_t>(k)]; };
  if (i < 36) return {at(first, i)};
  i -= 36;
  if (i < 36 * 37) return {at(first, i / 37), at(all, i % 37)};
  i -= 36 * 37;
  // Stub 9,599, the last of 9,600, has 9,599 - 36 - 1,332 = 8,231 left here. That is 6 * 1,369 + 0
  // * 37 + 17, which picks 5, a dot and G: the name 5.G.
  return {at(first, i / (37 * 37)), at(all, i / 37 % 37), at(all, i % 37)};
}

// Stub i holds a slot for stub i + 1, `depth` stubs deep, under the END
// string Z; the last one holds the line "deepest". Each level takes 3 stored
// lines and its name twice plus the END line's Z in the string space, so
// 9,600 levels are about as deep as the 65,000 characters allow.
std::string Chain(int depth) {
  std::string text = "(*** " + ChainName(0) + " # FILE \"deep.out\" ***)\n";
  for (int i = 1; i < depth; ++i) {
    // In order: the slot for stub i, the END line of stub i - 1 around it, and the header of stub
    // i. The stubs thus follow one another in the text and nest only when their slots are filled.
    text += "(*** " + ChainName(i) + " ***)\n(*** Z ***)\n(*** " + ChainName(i) + " ***)\n";
  }
  return text + "deepest\n(*** Z ***)\n";
}

std::string Binary(size_t size) {
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so each run
  // gets the same bytes and a failure can be repeated.
  std::mt19937 random(13);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. Otherwise replacing a line feed by CR LF would
  // find the new line feed again and never end. `from` must not be empty, since an empty text is
  // found everywhere.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The message file: one record per line.
std::string MessageRecord(int number, const std::string& tag, const std::string& text) {
  // The number takes two digits in each record: 7 gives 07, and 135 gives 35.
  std::string lead = std::to_string(number % 100);
  lead.insert(0, 2 - lead.size(), '0');
  return lead + tag + ": " + text + "%\n";
}

// Gives the tag of the message for an END line outside a stub to the record at `position` alone.
// The text "record N" on the terminal then shows which record was found, and its absence that the
// record was not kept.
std::string MessagesWithEndOutsideAt(int position, int records) {
  std::string file;
  for (int k = 1; k <= records; ++k) {
    file +=
        MessageRecord(k, k == position ? "SCAN_FILES (2.2)" : "OTHER (" + std::to_string(k) + ")",
                      "record " + std::to_string(k));
  }
  return file;
}

// An END line with no stub open gives one warning, so repeating this line n times is a simple way
// to ask for n diagnostics.
const std::string kEndOutside = "(*** ENDOF ***)\n";
// Appears in place of a message when no record of the message file has the wanted tag.
const std::string kNoMessage = "system error DIAGNOST_EXIT  ..... call maintenance";

// A settings file with 65 source files: the last one is dropped.
std::string IniWith65Sources() {
  SETTINGS s = DefaultSettings();
  s.INPUT_COUNT = 64;
  for (int i = 0; i < 64; ++i) s.INPUT_FILES[i] = MakeFileSpec("F" + std::to_string(i + 1));
  // The settings record is filled with its 64 names first. The 65th is then put into the finished
  // text, in front of the MODULES heading that follows the list of documents.
  return Replace(SettingsFileText(s), "------------ MODULES", "F65\r\n------------ MODULES");
}

std::vector<std::pair<std::string, std::string>> SourceFiles(int n) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= n; ++i) files.push_back({"F" + std::to_string(i), "text\n"});
  return files;
}

// A module of more than 64 KB from a few stored lines: MAIN fills 100
// slots with one stub of 50 long lines.
std::string BigModuleDocument() {
  const std::string long_line(120, 'b');
  // Each filled slot brings 50 lines of 121 bytes, 6,050 in all, so 100 slots give more than
  // 605,000 bytes while the document itself stays small.
  return MainStub("big.out", Repeat("(*** BODY ***)\n", 100)) + "(*** BODY ***)\n" +
         Repeat(long_line + "\n", 50) + "(*** ENDOF ***)\n";
}

// Builds the table of cases. Each block starts from a fresh `c`; where a block pushes `c` more
// than once, the later case keeps everything of the earlier one that is not set again, the
// expectations included.
std::vector<BadInputCase> Cases() {
  std::vector<BadInputCase> cases;
  // With the header and the END line of the main stub these make exactly 30,000 stored lines.
  const std::string code_29998 = Repeat("code\n", 29'998);
  // The last character differs from the others, so a line cut one character too early would show
  // in the module.
  const std::string line132 = std::string(131, 'x') + "y";
  const std::string line10000 = std::string(9'999, 'z') + "w";
  const std::string three_lines = "one\ntwo\nthree\n";

  {
    BadInputCase c;
    c.name = "Exactly30000StoredLinesAreAccepted";
    c.files = {{"doc", MainStub("m.out", code_29998)}};
    c.sources = {"doc"};
    c.outputs = {{"m.out", MainStub("m.out", code_29998)}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "The30001stStoredLineStops";
    // Two more code lines make 30,002 stored lines. The run stops at the first one that finds no
    // room and leaves its segment store behind.
    c.files = {{"doc", MainStub("m.out", code_29998 + "code\ncode\n")}};
    c.sources = {"doc"};
    c.status = 2;
    c.last_line = "ST-PUT-LN: Parameter Failure... Call maintenance.";
    c.segment_store_left = true;
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "The65000thCharacterOfTheStringSpaceIsAccepted";
    // 520 stubs with 120 characters of name and 5 of ENDOF take 520 * 125 = 65,000 characters,
    // which just fills the string space.
    c.files = {{"doc", NamedStubs(520)}};
    c.sources = {"doc"};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "The65001stCharacterOfTheStringSpaceStops";
    // The 520 stubs have used up the space, so the single character of the name A is the 65,001st.
    c.files = {{"doc", NamedStubs(520) + "(*** A ***)\n(*** ENDOF ***)\n"}};
    c.sources = {"doc"};
    c.status = 2;
    c.last_line = "SP-ADD-CHAR: Parameter Failure... Call maintenance.";
    c.segment_store_left = true;
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "The65thSourceFileOfTheSettingsIsDroppedAndNamed";
    // All 65 files exist, so F65 can be missing from the scan only because the list of the
    // settings is full, not because the file could not be found.
    c.files = SourceFiles(65);
    c.ini = IniWith65Sources();
    c.lines = {"Document F65 ignored: the settings name more than 64 documents.",
               "Scanning file: F1", "Scanning file: F64"};
    c.absent = {"Scanning file: F65"};
    cases.push_back(c);
    c.name = "AnIgnoredDocumentIsAFindingUnderStrict";
    c.args = {"--strict"};
    c.status = 1;
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "LinesOf132And10000Characters";
    c.files = {{"doc", MainStub("m.out", line132 + "\n" + line10000 + "\nnext\n")}};
    c.sources = {"doc"};
    c.outputs = {
        {"m.out", MainStub("m.out", line132 + "\n" + line10000.substr(0, 132) + "\nnext\n")}};
    c.lines = {"Error   in line    3 of file :doc",
               "Code line is longer than 132 characters; only its "
               "first 132 are stored and generated. Break it into shorter lines. "};
    c.absent = {"line  2 of file"};
    cases.push_back(c);
  }
  for (const auto& [name, line_end] : std::vector<std::pair<std::string, std::string>>{
           {"CrOnlyLineEnds", "\r"}, {"CrLfLineEnds", "\r\n"}, {"LfOnlyLineEnds", "\n"}}) {
    BadInputCase c;
    c.name = name;
    c.files = {{"doc", Replace(MainStub("m.out", three_lines), "\n", line_end)}};
    c.sources = {"doc"};
    // The module is expected with line feeds whatever line ends the document has, so the three
    // cases share one expected text.
    c.outputs = {{"m.out", MainStub("m.out", three_lines)}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "MixedLineEnds";
    // CR LF, a lone CR and a lone LF in turn, and no line end at all after the last line. The
    // module still has a line feed behind each line, the last one included.
    c.files = {
        {"doc", "(*** MAIN # FILE \"m.out\" ***)\r\none\rtwo\nthree\r\n(*** ENDOF MAIN ***)"}};
    c.sources = {"doc"};
    c.outputs = {{"m.out", MainStub("m.out", three_lines)}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "NulBytesInsideALineAreKeptAndAtItsEndsAreBlanks";
    // The length is given because a string made from the literal alone would end at its first NUL.
    c.files = {{"doc", MainStub("m.out", std::string("a\0b\n\0\0x\0\n", 9))}};
    c.sources = {"doc"};
    // The NUL between a and b stays. The two in front of x come out as blanks, and the one behind
    // it is dropped like a trailing blank, so 9 bytes become 8.
    c.outputs = {{"m.out", MainStub("m.out", std::string("a\0b\n  x\n", 8))}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "CtrlZInTheMiddleEndsTheDocument";
    // The literal is split behind the escape because \x takes every hex digit that follows, and
    // the a and f of "after" are hex digits.
    c.files = {{"doc",
                "(*** MAIN # FILE \"m.out\" ***)\nbefore\n\x1a"
                "after\n(*** ENDOF ***)\n"}};
    c.sources = {"doc"};
    // The END line stood behind the Ctrl-Z and is not read, so the module ends with its last code
    // line. A main stub still open at the end of the document is generated all the same.
    c.outputs = {{"m.out", "(*** MAIN # FILE \"m.out\" ***)\nbefore\n"}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "BinaryDocuments";
    // No output is listed for this case, so the check of the directory at the end of the test
    // would report a module made out of the noise.
    c.files = {{"noise", Binary(200'000)}, {"zeros", std::string(70'000, '\0')}};
    c.sources = {"noise", "zeros"};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "ADocumentOfOnlyCommandLines";
    const std::string doc =
        "(*** MAIN # FILE \"m.out\" ***)\n(*** BODY ***)\n(*** ENDOF ***)\n(*** BODY ***)\n"
        "(*** ENDOF ***)\n";
    c.files = {{"doc", doc}};
    c.sources = {"doc"};
    // The slot line gives way to the stub BODY with its header and its END line; the second ENDOF
    // is that of MAIN.
    c.outputs = {{"m.out",
                  "(*** MAIN # FILE \"m.out\" ***)\n(*** BODY ***)\n(*** ENDOF ***)\n"
                  "(*** ENDOF ***)\n"}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "StubsNested9600Deep";
    c.files = {{"doc", Chain(9'600)}};
    SETTINGS s = DefaultSettings();
    // Chain closes its stubs with Z, so the settings must name Z as the END string. IniFor would
    // leave the default one, which is why the text is built here.
    s.END_STRING = MakeTextLine("Z");
    s.INPUT_COUNT = 1;
    s.INPUT_FILES[0] = MakeFileSpec("doc");
    c.ini = SettingsFileText(s);
    // The innermost line gets into the module only when all 9,600 levels have been followed.
    c.output_lines = {{"deep.out", "deepest"}};
    c.absent = {"Circularity"};
    cases.push_back(c);
  }
  // Each line gives one diagnostic. 101 is the first count above the limit of 100, and 1,000 must
  // end with the same total of 100.
  for (int count : {101, 1000}) {
    BadInputCase c;
    c.name = "Diagnostics" + std::to_string(count);
    c.files = {{"doc", Repeat(kEndOutside, count)}};
    c.sources = {"doc"};
    c.lines = {"NORK detected more then 100 errors",
               "Only first 100 diagnostic messages will be generated",
               "Diagnostics TOTAL of: 100 errors or warnings detected."};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "NoSettingsFile";
    c.no_ini = true;
    c.status = 2;
    c.lines = {"The initializationfile could not be read succesfully.",
               "  NORK.INI: No such file or directory"};
    c.last_line = "  run nork init to write one";
    // The run must stop before it prints its banner.
    c.absent = {"NoRK version"};
    cases.push_back(c);
  }
  const std::string defaults_banner =
      "============================ NoRK version 2.1 ==========================";
  // Unlike a missing settings file, one whose contents cannot be used does not stop the run: the
  // banner, the goodbye line and status 0 are all expected.
  for (const auto& [name, ini] : std::vector<std::pair<std::string, std::string>>{
           {"EmptySettingsFile", ""},
           {"TruncatedSettingsFile", SettingsFileText(DefaultSettings()).substr(0, 300)},
           {"BinarySettingsFile", Binary(4'000)}}) {
    BadInputCase c;
    c.name = name;
    c.ini = ini;
    c.lines = {defaults_banner};
    cases.push_back(c);
  }
  {
    // The lines of a document read before an empty one still have their file.
    BadInputCase c;
    c.name = "DiagnosticBeforeAnEmptyLastDocument";
    c.files = {{"doc", "text\n" + kEndOutside}, {"empty", ""}};
    c.sources = {"doc", "empty"};
    c.lines = {"Warning in line    2 of file :doc"};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "MessageFileOf50RecordsKeepsTheFirst35";
    c.files = {{"doc", kEndOutside}};
    c.sources = {"doc"};
    // The wanted record is the 35th of 50, the last one that is kept.
    c.messages = MessagesWithEndOutsideAt(35, 50);
    c.lines = {"record 35 "};
    cases.push_back(c);
    c.name = "MessageFileRecordsAfterThe35thAreLost";
    // One place further on, the record is lost, and the text for a missing message appears
    // instead.
    c.messages = MessagesWithEndOutsideAt(36, 50);
    c.lines = {kNoMessage};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "MessageFileTagOf40CharactersIsCutTo25";
    c.files = {{"doc", kEndOutside}};
    c.sources = {"doc"};
    // The 16 characters of the real tag and 9 blanks fill the 25 that count. The 15 behind them
    // are cut off, so the tag still matches and the message is found.
    c.messages = MessageRecord(1, "SCAN_FILES (2.2)         IGNORED_TAIL___", "found");
    c.lines = {"found "};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "MessageFileTextOf300CharactersIsCutTo131";
    c.files = {{"doc", kEndOutside}};
    c.sources = {"doc"};
    c.messages = MessageRecord(1, "SCAN_FILES (2.2)", std::string(300, 't'));
    c.lines = {std::string(131, 't') + " "};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "AModuleWriteThatFailsKeepsThePreviousModule";
    c.files = {{"doc", BigModuleDocument()}, {"big.out", "the previous module\n"}};
    c.sources = {"doc"};
    // The module of more than 605,000 bytes passes this limit while it is being written. The old
    // big.out must survive, because a module takes its place only when it is complete.
    c.file_size_limit = 40'000;
    c.status = 2;
    c.last_line = kDiskFull;
    c.outputs = {{"big.out", "the previous module\n"}};
    c.segment_store_left = true;
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "AReportFileWriteThatFailsStopsTheRun";
    c.files = {{"doc", Repeat(kEndOutside, 100)}};
    c.sources = {"doc"};
    SETTINGS s = DefaultSettings();
    s.DESTINATION = MakeText("FILE");
    s.INPUT_COUNT = 1;
    s.INPUT_FILES[0] = MakeFileSpec("doc");
    c.ini = SettingsFileText(s);
    // The report on 100 diagnostics outgrows 5,000 bytes, so writing it fails. The message is
    // expected on standard error, and the last line on the terminal is not checked.
    c.file_size_limit = 5'000;
    c.status = 2;
    c.last_line = "";
    c.error = "NORK_2: cannot write the report file";
    cases.push_back(c);
  }

  // --- exit statuses and findings -------------------------------------------
  const std::string bracketed_without_command = "(** not a command **)\n";
  // One document run twice: the error diagnostic is the same, and only --strict turns it into
  // status 1.
  for (const auto& [name, args, status] :
       std::vector<std::tuple<std::string, std::vector<std::string>, int>>{
           {"AnErrorDiagnosticLeavesZero", {}, 0},
           {"AnErrorDiagnosticIsAFindingUnderStrict", {"--strict"}, 1}}) {
    BadInputCase c;
    c.name = name;
    c.args = args;
    c.status = status;
    c.files = {{"doc", bracketed_without_command}};
    c.sources = {"doc"};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "WarningsAloneLeaveZeroUnderStrict";
    c.args = {"--strict"};
    // An END line outside a stub is a warning and not an error, so the status stays 0 even under
    // --strict.
    c.files = {{"doc", kEndOutside + MainStub("m.out", "code\n")}};
    c.sources = {"doc"};
    c.outputs = {{"m.out", MainStub("m.out", "code\n")}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "AnOpenSlotIsAFindingUnderStrict";
    c.args = {"--strict"};
    c.status = 1;
    // No stub is named NOBODY, so the slot stays open and its command line is copied into the
    // module as it stands.
    c.files = {{"doc", MainStub("m.out", "(*** NOBODY ***)\n")}};
    c.sources = {"doc"};
    c.output_lines = {{"m.out", "(*** NOBODY ***)"}};
    cases.push_back(c);
    c.name = "AnOptionalOpenSlotIsNoFinding";
    c.status = 0;
    // The OPTIONAL option allows the slot to stay open: --strict is still set from the case
    // before, yet the status is 0.
    c.files = {{"doc", MainStub("m.out", "(*** NOBODY # OPTIONAL ***)\n")}};
    c.output_lines = {{"m.out", "(*** NOBODY # OPTIONAL ***)"}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "ACutCycleIsAFindingUnderStrict";
    c.args = {"--strict"};
    c.status = 1;
    // Stub A holds a slot of its own name, so filling it would never end. The run cuts the cycle,
    // still writes the module, and counts the cut as a finding.
    c.files = {{"doc", MainStub("m.out", "(*** A ***)\n") +
                           "(*** A ***)\n(*** A ***)\n(*** ENDOF ***)\n"}};
    c.sources = {"doc"};
    c.lines = {"Circularity detected !!! TRACE BACK:"};
    c.output_lines = {{"m.out", "(*** A ***)"}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "ARejectedSettingsFileIsNamedWithItsReason";
    c.files = {{"doc", "text\n"}};
    // The marker is replaced together with the blanks and the description behind it, so that no
    // other # in the settings text changes. It becomes *, which is the command character already.
    c.ini = Replace(IniFor(c), "#" + std::string(23, ' ') + "Option marker",
                    "*" + std::string(23, ' ') + "Option marker");
    c.lines = {
        "Settings file NORK.INI rejected (the option marker equals the command "
        "character); the default settings are used."};
    cases.push_back(c);
    c.name = "ARejectedSettingsFileIsAFindingUnderStrict";
    c.args = {"--strict"};
    c.status = 1;
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "AMissingDocumentFailsWithItsReason";
    c.files = {{"doc", kEndOutside}};
    c.sources = {"doc", "gone"};
    c.status = 2;
    c.lines = {"ERROR checking source file:  gone", "  No such file or directory"};
    // All documents are checked before the first is scanned: doc exists and stands first, yet it
    // must not be scanned when a later one is missing.
    c.absent = {"Scanning file: doc"};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "ACutCommandLineIsReadAsOneAndReportedAsTooLong";
    // The command has 24 characters and 120 blanks follow, so the closing bracket starts at
    // position 145, beyond the 132 that are read. The line must still count as a command, without
    // a complaint about its bracket.
    const std::string command = "(*** MAIN # FILE \"m.out\"" + std::string(120, ' ') + "***)\n";
    c.files = {{"doc", command + "code\n(*** ENDOF ***)\n"}};
    c.sources = {"doc"};
    c.lines = {"Error   in line    1 of file :doc",
               "Command line is longer than 132 characters; only its first 132 are read. "
               "Shorten it, continue options on a next line. "};
    c.absent = {"closing comment bracket"};
    c.output_lines = {{"m.out", "code"}};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "AModuleDirectoryWithoutItsSlashGetsOne";
    // The file out/keep is there so that the directory out exists before the run.
    c.files = {{"doc", MainStub("m.out", "code\n")}, {"out/keep", ""}};
    SETTINGS s = DefaultSettings();
    s.INPUT_COUNT = 1;
    s.INPUT_FILES[0] = MakeFileSpec("doc");
    s.MODULE_DIRECTORY = MakeFileSpec("out");
    c.ini = SettingsFileText(s);
    c.lines = {"Generating file:  out/m.out"};
    c.outputs = {{"out/m.out", MainStub("m.out", "code\n")}};
    cases.push_back(c);
    s.MODULE_DIRECTORY = MakeFileSpec("nowhere");
    c.name = "AModuleThatCannotBeCreatedIsNamedByItsPathWithTheReason";
    c.ini = SettingsFileText(s);
    c.lines = {
        "Module file nowhere/m.out (No such file or directory) could not be created and "
        "was not generated. Check the module directory and the FILE name. "};
    // The list comes from the case before and must be emptied, since no module is written when its
    // directory does not exist.
    c.outputs = {};
    c.args = {"--strict"};
    c.status = 1;
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "AnUnknownOptionRunsNothing";
    c.args = {"--bogus"};
    // This document would give m.out. As the case does not list that file, a run that went on
    // after the bad option would fail the check of the directory.
    c.files = {{"doc", MainStub("m.out", "code\n")}};
    c.sources = {"doc"};
    c.status = 2;
    c.last_line = "";
    c.absent = {"NoRK version"};
    c.error = "NORK_2: unknown option '--bogus'";
    cases.push_back(c);
    c.name = "AStrayArgumentRunsNothing";
    // Even the name of the settings file is refused when it stands alone; another settings file is
    // named with --settings.
    c.args = {"NORK.INI"};
    c.error = "NORK_2: unexpected argument 'NORK.INI'";
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "HelpRunsNothing";
    c.args = {"--help"};
    c.files = {{"doc", MainStub("m.out", "code\n")}};
    c.sources = {"doc"};
    c.last_line = "../share/nork relative to it.";
    c.lines = {"Exit status:",
               "  2  the run stopped or could not read its input (settings file missing,"};
    c.absent = {"NoRK version"};
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "AnotherSettingsFile";
    c.no_ini = true;
    // With no NORK.INI in the directory, the name doc can reach the run through other.ini alone,
    // so m.out proves that the option was followed.
    c.files = {{"doc", MainStub("m.out", "code\n")}, {"other.ini", SettingsFileText([] {
                                                        SETTINGS s = DefaultSettings();
                                                        s.INPUT_COUNT = 1;
                                                        s.INPUT_FILES[0] = MakeFileSpec("doc");
                                                        return s;
                                                      }())}};
    c.args = {"--settings", "other.ini"};
    c.outputs = {{"m.out", MainStub("m.out", "code\n")}};
    cases.push_back(c);
    c.name = "AnotherSettingsFileThatIsMissing";
    // The same option written with an equals sign. The message must name the file that was asked
    // for, not NORK.INI.
    c.args = {"--settings=missing.ini"};
    c.status = 2;
    c.outputs = {};
    c.lines = {"  missing.ini: No such file or directory"};
    c.last_line = "  run nork init to write one";
    cases.push_back(c);
  }
  {
    BadInputCase c;
    c.name = "QuietShowsFindingsOnlyAndTheReportStaysComplete";
    c.args = {"--quiet"};
    c.files = {{"doc", kEndOutside + MainStub("m.out", "code\n")}};
    SETTINGS s = DefaultSettings();
    // BOTH sends the report to the terminal and to NORK.RPT. --quiet thins out the terminal alone,
    // so the scanning line and the goodbye line, absent there, must still be in the file.
    s.DESTINATION = MakeText("BOTH");
    s.INPUT_COUNT = 1;
    s.INPUT_FILES[0] = MakeFileSpec("doc");
    c.ini = SettingsFileText(s);
    c.last_line = "";
    c.lines = {"Warning in line    1 of file :doc"};
    c.absent = {"NoRK version", "Scanning file", "Generating file", "See you next time !"};
    c.output_lines = {{"NORK.RPT", "Scanning file: doc"}, {"NORK.RPT", kEnd}, {"m.out", "code"}};
    cases.push_back(c);
  }

  // --- a run never writes over its own files ---------------------------------
  struct OwnFileCase {
    std::string name;
    std::string module;             // the FILE value of the document's main stub
    std::string report;             // the report file ("": none)
    std::vector<std::string> args;  // the engine's options
    std::vector<std::pair<std::string, std::string>> links;
    std::string refusal;    // the line that names both files
    bool generated = true;  // the clash is found only once the modules are known
  };
  // Entries that end in false clash by the settings and options alone, so the run refuses before
  // it writes any output. The others leave `generated` true: their clash comes from a FILE value,
  // which is known only after the document has been read. A path through dots or a link counts as
  // the file it leads to.
  for (const OwnFileCase& o : std::vector<OwnFileCase>{
           {"AReportFileThatIsADocumentIsRefused",
            "m.out",
            "doc",
            {},
            {},
            "Refused: the report file doc would overwrite the document doc (one file)",
            false},
           {"AReportFileThatIsTheSettingsFileIsRefused",
            "m.out",
            "./NORK.INI",
            {},
            {},
            "Refused: the report file ./NORK.INI would overwrite the settings file NORK.INI (one "
            "file)",
            false},
           {"MakeRulesThatAreTheSettingsFileAreRefused",
            "m.out",
            "",
            {"--deps", "NORK.INI"},
            {},
            "Refused: the make rules NORK.INI would overwrite the settings file NORK.INI (one "
            "file)",
            false},
           {"MakeRulesThatAreTheReportFileAreRefused",
            "m.out",
            "r.txt",
            {"--deps", "r.txt"},
            {},
            "Refused: the report file r.txt and the make rules r.txt are one file",
            false},
           {"MakeRulesThroughALinkToTheStoreAreRefused",
            "m.out",
            "",
            {"--deps", "l"},
            {{"l", "NORK_SEG.TMP"}},
            "Refused: the make rules l and the segment store NORK_SEG.TMP are one file",
            false},
           {"AModuleThatIsADocumentIsRefused",
            "doc",
            "",
            {},
            {},
            "Refused: the module doc would overwrite the document doc (one file)"},
           {"AModuleThatIsADocumentByDotsIsRefused",
            "sub/../doc",
            "",
            {},
            {},
            "Refused: the module sub/../doc would overwrite the document doc (one file)"},
           {"AModuleThatLinksToADocumentIsRefused",
            "l.out",
            "",
            {},
            {{"l.out", "doc"}},
            "Refused: the module l.out would overwrite the document doc (one file)"},
           {"AModuleNamedLikeTheSettingsFileIsRefused",
            "NORK.INI",
            "",
            {},
            {},
            "Refused: the module NORK.INI would overwrite the settings file NORK.INI (one file)"},
           {"AModuleNamedLikeTheStoreIsRefused",
            "NORK_SEG.TMP",
            "",
            {},
            {},
            "Refused: the module NORK_SEG.TMP and the segment store NORK_SEG.TMP are one file"},
           {"AModuleNamedLikeTheMakeRulesIsRefused",
            "r.mk",
            "",
            {"--deps", "r.mk"},
            {},
            "Refused: the module r.mk and the make rules r.mk are one file"},
           {"AModuleNamedLikeTheMapIsRefused",
            "NORK_MAP.JSON",
            "",
            {"--map"},
            {},
            "Refused: the module NORK_MAP.JSON and the source map NORK_MAP.JSON are one file"},
       }) {
    BadInputCase c;
    c.name = o.name;
    c.files = {{"doc", "(*** MAIN # FILE \"" + o.module + "\" ***)\ncode\n(*** ENDOF MAIN ***)\n"}};
    c.links = o.links;
    SETTINGS s = DefaultSettings();
    s.INPUT_COUNT = 1;
    s.INPUT_FILES[0] = MakeFileSpec("doc");
    if (!o.report.empty()) {
      s.DESTINATION = MakeText("BOTH");
      s.REPORT_FILE = MakeFileSpec(o.report);
    }
    c.ini = SettingsFileText(s);
    c.args = o.args;
    c.status = 2;
    const std::string refusal =
        o.refusal + (o.generated ? "; no module is written." : "; no output is written.");
    c.lines = {refusal};
    // A late refusal is followed by the goodbye line, while an early one is itself the last line
    // on the terminal.
    c.last_line = o.generated ? kEnd : refusal;
    c.absent = {"Generating file"};
    if (o.generated && !o.report.empty()) c.output_lines = {{o.report, refusal}};
    // The refusal must come before anything is opened for writing, so the document and NORK.INI
    // are compared byte for byte after the run.
    c.inputs_kept = true;
    cases.push_back(c);
  }
  {
    // Two main stubs of one module file: the later one's module is written,
    // and the earlier one named at the later.
    const std::string two =
        "(*** A # FILE \"same.out\" ***)\nfirst\n(*** ENDOF A ***)\n"
        "(*** B # FILE \"./same.out\" ***)\nsecond\n(*** ENDOF B ***)\n";
    BadInputCase c;
    c.name = "TwoMainStubsOfOneModuleAreAnError";
    c.files = {{"doc", two}};
    c.sources = {"doc"};
    c.lines = {"Error    between the lines  4 and  4 of file: doc",
               "Module file ./same.out of the main stub at doc:1 is written twice: this later "
               "stub's module replaces the earlier one. Give each module file one main stub. "};
    // A main stub without slots is copied as it stands, so the expected module is the document
    // from the header of B to its end.
    c.outputs = {{"same.out", two.substr(two.find("(*** B"))}};
    cases.push_back(c);
    c.name = "TwoMainStubsOfOneModuleAreAFindingUnderStrict";
    c.args = {"--strict"};
    c.status = 1;
    cases.push_back(c);
  }
  return cases;
}

// GoogleTest finds this function by its argument type and shows the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const BadInputCase& c, std::ostream* out) {
  *out << c.name;
}

class BadInputRunTest : public ::testing::TestWithParam<BadInputCase> {};

// One body serves all cases: it lays out the directory, runs the engine once, and checks the
// status, the terminal, the files and at last what is left in the directory.
TEST_P(BadInputRunTest, EndsWithItsOwnMessage) {
  const BadInputCase& c = GetParam();
  TempDir dir;
  // The message file gets a directory of its own, since in the run's directory it would count as a
  // file left behind.
  TempDir messages;
  for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
  for (const auto& [link, target] : c.links) {
    // A link may be made before its target exists, as the one to NORK_SEG.TMP is. A relative
    // target is looked up from the directory of the link.
    std::filesystem::create_symlink(target, dir.path() / link);
  }
  // Kept in a variable because the bytes are compared again after the run when the case asks for
  // it.
  const std::string ini = c.ini ? *c.ini : IniFor(c);
  if (!c.no_ini) dir.Write("NORK.INI", ini);

  ProgramOptions options;
  // NORK_DIR tells the engine where its message file is: beside the program, unless the case
  // brings its own.
  std::string message_dir = std::filesystem::path(NORK_2_PATH).parent_path().string();
  if (c.messages) {
    messages.Write("NORK_MSG.DAT", *c.messages);
    message_dir = messages.path().string();
  }
  options.env = {{"NORK_DIR", message_dir}};
  options.file_size_limit = c.file_size_limit;
  options.args = c.args;
  const ProgramResult r = RunProgram(NORK_2_PATH, dir.path().string(), options);

  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.error.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(Lines(r.err).front(), c.error) << r.err;
  }
  if (!c.last_line.empty()) {
    const std::vector<std::string> out = Lines(r.out);
    // ASSERT ends the test here, because back() must not be called on an empty list.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), c.last_line);
  }
  for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(r.out, line)) << line;
  // These texts are searched for anywhere in the output, also inside a line, while the expected
  // lines above must match in full.
  for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text;
  for (const auto& [file, bytes] : c.outputs) EXPECT_EQ(dir.Read(file), bytes) << file;
  for (const auto& [file, line] : c.output_lines) EXPECT_TRUE(HasLine(dir.Read(file), line));
  if (c.inputs_kept) {
    EXPECT_EQ(dir.Read("NORK.INI"), ini);
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(dir.Read(name), bytes) << name;
  }
  // Checked both ways: a run that finishes must have removed its store, and the three cases that
  // expect it must find it still there.
  EXPECT_EQ(dir.Exists("NORK_SEG.TMP"), c.segment_store_left);
  // Module files take their place only when complete: no temporary one stays.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // A name passes if the engine may leave it or if the case starts from it or expects it.
    // Directories pass without a look inside.
    const bool known = entry.is_directory() || name == "NORK.INI" || name == "NORK_SEG.TMP" ||
                       name == "NORK.RPT" ||
                       std::any_of(c.files.begin(), c.files.end(),
                                   [&](const auto& f) { return f.first == name; }) ||
                       std::any_of(c.links.begin(), c.links.end(),
                                   [&](const auto& f) { return f.first == name; }) ||
                       std::any_of(c.outputs.begin(), c.outputs.end(),
                                   [&](const auto& f) { return f.first == name; }) ||
                       std::any_of(c.output_lines.begin(), c.output_lines.end(),
                                   [&](const auto& f) { return f.first == name; });
    EXPECT_TRUE(known) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputRunTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) {
                           // The name becomes part of the test's name, so each case needs one of
                           // its own, made of letters and digits without blanks.
                           return info.param.name;
                         });

}  // namespace
}  // namespace nork
