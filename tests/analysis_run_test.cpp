// End-to-end runs of NORK_2 over documents whose stubs fill each other in
// cycles: the trace backs on the terminal and in the report file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::ProgramResult;
using testing::SettingsFileText;
using testing::TempDir;

const std::string kBusyAnalysing =
    "============================ Busy analysing ============================";
const std::string kEndAnalysing =
    "============================ End analysing =============================";
const std::string kDashes(72, '-');

// Default syntax, report to the terminal and NORK.RPT, one source document.
void PrepareRun(const TempDir& dir, const std::string& document) {
  // The settings name doc.txt as their source document, so the document below must be written
  // under that very name.
  dir.Write("NORK.INI", SettingsFileText(testing::ReportingSettings({"doc.txt"})));
  dir.Write("doc.txt", document);
}

ProgramResult RunEngine(const TempDir& dir) {
  return testing::RunEngineBeside(NORK_2_PATH, dir);
}

// The text between the analysing banners.
std::string AnalysingPart(const std::string& out) {
  const size_t begin = out.find(kBusyAnalysing + "\n");
  const size_t end = out.find(kEndAnalysing);
  // This text equals no expected trace, so a run that printed no banners fails with a difference
  // that tells why.
  if (begin == std::string::npos || end == std::string::npos) return "<no banners>";
  // The part starts behind the banner and its line feed, hence the + 1 here and the matching - 1
  // in the length. It keeps the line feed in front of the end banner.
  return out.substr(begin + kBusyAnalysing.size() + 1, end - begin - kBusyAnalysing.size() - 1);
}

// A main stub whose slot is filled by A, A's slot by B, and B's slot by A
// (named in lower case, which is the same name).
const char kCycleDocument[] =
    "Main program:\n"
    "(*** Main #FILE \"m.pas\" ***)\n"
    "program m;\n"
    "  (*** A ***)\n"
    "end.\n"
    "(*** ENDOF ***)\n"
    "(*** A ***)\n"
    "  (*** B ***)\n"
    "(*** ENDOF ***)\n"
    "(*** B ***)\n"
    "  (*** a ***)\n"
    "(*** ENDOF ***)\n";

// Main's slot leads to stub A, A's slot to stub B, and B's slot a back to stub A, which is already
// on the path. The trace lists that path backwards, from the slot that closes the cycle up to the
// main stub: slot a, stub B, stub A, Main.
TEST(AnalysisRunTest, ACycleIsTracedBackOnTheTerminalAndInTheReport) {
  TempDir dir;
  PrepareRun(dir, kCycleDocument);
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(AnalysingPart(r.out),
            "Circularity detected !!! TRACE BACK:\n"
            "slot:\n"
            "(*** a ***)\n"
            "\n"
            "Stub:\n"
            "(*** B ***)\n"
            "\n"
            "Stub:\n"
            "(*** A ***)\n"
            "\n"
            "Main stub:\n"
            "(*** Main #FILE \"m.pas\" ***)\n" +
                kDashes +
                "\n"
                "\n");
  // The report holds the same trace with fewer blank lines: one follows the slot, but none stands
  // between the stubs.
  EXPECT_EQ(AnalysingPart(dir.Read("NORK.RPT")),
            "Circularity detected !!! TRACE BACK:\n"
            "slot:\n"
            "(*** a ***)\n"
            "\n"
            "Stub:\n"
            "(*** B ***)\n"
            "Stub:\n"
            "(*** A ***)\n"
            "Main stub:\n"
            "(*** Main #FILE \"m.pas\" ***)\n" +
                kDashes +
                "\n"
                "\n");
  // The goodbye line shows that the run went on to its end after the cycle was found.
  EXPECT_NE(r.out.find("See you next time !"), std::string::npos);
}

// Loop fills its own slot, so its trace goes from the slot straight to the main stub. Of the two
// main stubs named M, the first has no slot and gives no trace. The second reaches Deep, Deeper
// and Deep again, and its trace must name two.pas, not one.pas. The traces come in the order of
// the main stubs in the document.
TEST(AnalysisRunTest, SelfFillingAndTwinMainStubsEndInTraceBacksAndAFinishedRun) {
  TempDir dir;
  PrepareRun(dir,
             "(*** Loop #FILE \"loop.pas\" ***)\n"
             "  (*** Loop ***)\n"
             "(*** ENDOF ***)\n"
             "(*** M #FILE \"one.pas\" ***)\n"
             "(*** ENDOF ***)\n"
             "(*** M #FILE \"two.pas\" ***)\n"
             "  (*** Deep ***)\n"
             "(*** ENDOF ***)\n"
             "(*** Deep ***)\n"
             "  (*** Deeper ***)\n"
             "(*** ENDOF ***)\n"
             "(*** Deeper ***)\n"
             "  (*** Deep ***)\n"
             "(*** ENDOF ***)\n");
  const ProgramResult r = RunEngine(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(AnalysingPart(r.out),
            "Circularity detected !!! TRACE BACK:\nslot:\n(*** Loop ***)\n\n"
            "Main stub:\n(*** Loop #FILE \"loop.pas\" ***)\n" +
                kDashes +
                "\n\n"
                "Circularity detected !!! TRACE BACK:\nslot:\n(*** Deep ***)\n\n"
                "Stub:\n(*** Deeper ***)\n\n"
                "Stub:\n(*** Deep ***)\n\n"
                "Main stub:\n(*** M #FILE \"two.pas\" ***)\n" +
                kDashes + "\n\n");
  EXPECT_NE(r.out.find("See you next time !"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace nork
