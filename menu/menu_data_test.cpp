/*
 * Checks how SETTINGS and TMenuData turn into each other and how SameMenuData compares two menu
 * records. The cases start from the default settings or the default menu record, change a few
 * fields, convert, and look at what was squeezed, trimmed, cut or dropped. The round trip goes
 * SETTINGS to TMenuData, back to SETTINGS and once more to TMenuData, so that the two menu records
 * can be compared. No screen or settings file is needed.
 */
#include "menu/menu_data.h"

#include <gtest/gtest.h>

namespace nork {
namespace {

TEST(MenuData, DefaultsComeOverWithTheCommandCharacterInTheBrackets) {
  const TMenuData d = DefaultMenuData();
  EXPECT_EQ(d.LeftComment, "(**");
  EXPECT_EQ(d.RightComment, "**)");
  EXPECT_EQ(d.CommandChar, '*');
  EXPECT_EQ(d.EndMarker, "ENDOF");
  EXPECT_EQ(d.OptionMarker, '#');
  EXPECT_EQ(d.Mode, "INTERACTIVE_MODE");
  EXPECT_TRUE(d.FaultCorrection);
  EXPECT_EQ(d.Destination, "TERMINAL");
  EXPECT_EQ(d.ReportFile, "NORK.RPT");
  EXPECT_EQ(d.ExtractionMode, "OMITTED");
  EXPECT_EQ(d.SourceCount, 0);
  EXPECT_EQ(d.ModuleCount, 0);
  EXPECT_EQ(d.ModuleDir, "");
}

TEST(MenuData, SyntaxBlanksAreRemovedFileNamesKeepTheirsAndTheRoundTripKeepsTheRest) {
  SETTINGS s = DefaultSettings();
  s.LEFT_COMMENT = MakeTextLine("/ **");  // an inner blank
  s.REPORT_FILE = MakeFileSpec("out/my report.rpt");
  s.INPUT_COUNT = 2;
  s.INPUT_FILES[0] = MakeFileSpec("docs/a.txt");
  // Only the trailing blank goes: the name comes over as " docs/b c.txt", with its leading and
  // inner blanks.
  s.INPUT_FILES[1] = MakeFileSpec(" docs/b c.txt ");
  s.MODULE_COUNT = 1;
  s.MODULES[0] = {MakeFileSpec("main.pas"), MakeFileSpec("src/")};
  s.MODULES_MODE = MakeText("EXTRACTED");
  s.MODULE_DIRECTORY = MakeFileSpec("gen/");
  TMenuData d;
  SettingsToMenuData(s, d);
  EXPECT_EQ(d.LeftComment, "/**");
  EXPECT_EQ(d.ReportFile, "out/my report.rpt");
  EXPECT_EQ(d.Sources[1], " docs/b c.txt");
  EXPECT_EQ(d.Modules[0].Name, "main.pas");
  EXPECT_EQ(d.Modules[0].Dir, "src/");
  EXPECT_EQ(d.ExtractionMode, "EXTRACTED");

  SETTINGS back = DefaultSettings();
  MenuDataToSettings(d, back);
  EXPECT_EQ(TextOf(back.LEFT_COMMENT), "/**");
  EXPECT_EQ(TextOf(back.INPUT_FILES[0]), "docs/a.txt");
  EXPECT_EQ(TextOf(back.INPUT_FILES[1]), " docs/b c.txt");
  EXPECT_EQ(TextOf(back.REPORT_FILE), "out/my report.rpt");
  EXPECT_EQ(back.INPUT_COUNT, 2);
  EXPECT_EQ(TrimmedText(back.MODULES_MODE), "EXTRACTED");
  EXPECT_EQ(TextOf(back.MODULE_DIRECTORY), "gen/");
  // A second conversion must change nothing, because the first has already removed every blank it
  // is going to remove.
  TMenuData again;
  SettingsToMenuData(back, again);
  EXPECT_TRUE(SameMenuData(d, again));
}

// A source or module name of blanks only names no file and is left out:
// written back as an empty line it would end its list early.
TEST(MenuData, EntriesNamedByBlanksAloneAreLeftOut) {
  SETTINGS s = DefaultSettings();
  s.INPUT_COUNT = 3;
  s.INPUT_FILES[0] = MakeFileSpec(" ");
  s.INPUT_FILES[1] = MakeFileSpec("a.txt");
  s.INPUT_FILES[2] = MakeFileSpec("   ");
  s.MODULE_COUNT = 2;
  // The name alone decides whether a module counts. This one is dropped although it has a
  // directory, while the next one stays and its blank directory becomes empty.
  s.MODULES[0] = {MakeFileSpec(" "), MakeFileSpec("src/")};
  s.MODULES[1] = {MakeFileSpec("M.PAS"), MakeFileSpec(" ")};
  TMenuData d;
  SettingsToMenuData(s, d);
  // The surviving entry moves up from index 1 to index 0, so the list has no gaps.
  ASSERT_EQ(d.SourceCount, 1);
  EXPECT_EQ(d.Sources[0], "a.txt");
  ASSERT_EQ(d.ModuleCount, 1);
  EXPECT_EQ(d.Modules[0].Name, "M.PAS");
  EXPECT_EQ(d.Modules[0].Dir, "");
}

TEST(MenuData, LongValuesAreCutToTheirFields) {
  TMenuData d = DefaultMenuData();
  // The cut to 10 characters keeps the front, so the command character at the end is lost here.
  d.LeftComment = "((((((((((((*";
  SETTINGS s = DefaultSettings();
  MenuDataToSettings(d, s);
  EXPECT_EQ(s.LEFT_COMMENT.length, 10);
  SETTINGS wide = DefaultSettings();
  // The mode field holds 16 characters, exactly the length of "INTERACTIVE_MODE", so the cut
  // leaves a valid mode name.
  wide.MODE = MakeText("INTERACTIVE_MODE_AND_MORE");
  SettingsToMenuData(wide, d);
  EXPECT_EQ(d.Mode, "INTERACTIVE_MODE");
}

TEST(MenuData, SameMenuDataSeesEveryChangeAndOnlyEntriesUpToTheCount) {
  const TMenuData base = [] {
    TMenuData d = DefaultMenuData();
    d.SourceCount = 2;
    d.Sources[0] = "a.txt";
    d.Sources[1] = "b.txt";
    d.ModuleCount = 1;
    d.Modules[0] = {"m.pas", "out/"};
    return d;
  }();
  using Change = void (*)(TMenuData&);
  const std::pair<const char*, Change> changes[] = {
      {"left comment", [](TMenuData& d) { d.LeftComment = "{**"; }},
      {"command char", [](TMenuData& d) { d.CommandChar = '%'; }},
      {"option marker", [](TMenuData& d) { d.OptionMarker = '!'; }},
      {"mode", [](TMenuData& d) { d.Mode = "AUTO_MODE"; }},
      {"fault correction", [](TMenuData& d) { d.FaultCorrection = false; }},
      {"destination", [](TMenuData& d) { d.Destination = "BOTH"; }},
      {"report file", [](TMenuData& d) { d.ReportFile = "X.RPT"; }},
      {"last source replaced", [](TMenuData& d) { d.Sources[1] = "c.txt"; }},
      {"source count", [](TMenuData& d) { d.SourceCount = 1; }},
      {"module dir", [](TMenuData& d) { d.Modules[0].Dir = "gen/"; }},
      {"extraction mode", [](TMenuData& d) { d.ExtractionMode = "EXTRACTED"; }},
      {"module directory", [](TMenuData& d) { d.ModuleDir = "gen/"; }},
  };
  for (const auto& [what, change] : changes) {
    // A fresh copy for each change keeps the changes from adding up; each must be noticed alone.
    TMenuData d = base;
    change(d);
    EXPECT_FALSE(SameMenuData(base, d)) << what;
  }
  TMenuData beyond = base;
  // With a SourceCount of 2 the compared indices are 0 and 1, so index 2 is ignored; likewise
  // module 3 with a ModuleCount of 1.
  beyond.Sources[2] = "left over";
  beyond.Modules[3].Name = "left over";
  EXPECT_TRUE(SameMenuData(base, beyond));
  TMenuData back = base;
  // A setting changed and then changed back counts as unchanged, because the values are compared
  // and no edit is remembered.
  back.Mode = "DEBUG_MODE";
  back.Mode = "INTERACTIVE_MODE";
  EXPECT_TRUE(SameMenuData(base, back));
}

}  // namespace
}  // namespace nork
