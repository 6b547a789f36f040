// NORK_MNU in a real terminal (tmux, 80 x 25): start-up, Exit, Start
// Extraction, the "SAVE CHANGES ?" query and the settings file argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "settings/settings.h"
#include "tests/support/engine_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace nork::testing {
namespace {

constexpr const char* kStatusLine = "Alt-X Exit  F1 Help  F2 Sources";

class MenuProgram : public ::testing::Test {
 protected:
  TempDir dir;     // the program's current directory
  TempDir status;  // its exit status, kept apart from dir
  std::unique_ptr<TmuxSession> tmux;

  void Start(const std::string& args = "") {
    tmux = std::make_unique<TmuxSession>(
        dir.path().string(), std::string(NORK_MNU_PATH) + " " + args, status.path().string());
    ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Changes the mode to Auto through the Parameters dialog.
  void ChangeASetting() {
    tmux->Keys({"F4"});
    ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
    tmux->Keys({"a", "M-o"});
    ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();
  }
};

TEST_F(MenuProgram, WithoutSettingsFileAltXEndsWithZeroAndWritesNothing) {
  Start();
  EXPECT_NE(tmux->Screen().find("Project  Settings"), std::string::npos);
  tmux->Keys({"M-x"});
  EXPECT_EQ(tmux->WaitForExit(), 0);
  EXPECT_TRUE(Files().empty());
}

TEST_F(MenuProgram, F9WritesTheDefaultSettingsFileAndEndsWithOne) {
  Start();
  tmux->Keys({"F9"});
  EXPECT_EQ(tmux->WaitForExit(), 1);
  const std::string written = dir.Read("NORK.INI");
  EXPECT_EQ(written, SettingsFileText(DefaultSettings()));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 21);
  EXPECT_EQ(written.substr(0, 55), "This file contains data that is needed to run NORK_2.\r\n");
}

TEST_F(MenuProgram, SaveChangesQueryCancelThenProceed) {
  Start();
  ChangeASetting();
  tmux->Keys({"M-x"});
  ASSERT_TRUE(tmux->WaitFor("You have made changes that will be lost.")) << tmux->Screen();
  tmux->Keys({"M-c"});  // Cancel: the program keeps running
  ASSERT_TRUE(tmux->WaitForGone("SAVE CHANGES ?")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  tmux->Keys({"M-x"});
  ASSERT_TRUE(tmux->WaitFor("SAVE CHANGES ?")) << tmux->Screen();
  tmux->Keys({"M-p"});  // Proceed
  EXPECT_EQ(tmux->WaitForExit(), 0);
  EXPECT_TRUE(Files().empty());
}

// "Save changes" ends the program only when the save wrote a file: a save
// dialog that is cancelled, or a save without a name, leaves the program
// running with the changes.
TEST_F(MenuProgram, SaveChangesEndsTheProgramOnlyAfterASave) {
  Start();
  ChangeASetting();
  auto save_changes = [&] {
    tmux->Keys({"M-x"});
    ASSERT_TRUE(tmux->WaitFor("SAVE CHANGES ?")) << tmux->Screen();
    tmux->Keys({"Enter"});  // Save changes has the focus
    ASSERT_TRUE(tmux->WaitFor("SAVE an INI-file")) << tmux->Screen();
  };
  save_changes();
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForGone("SAVE an INI-file")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();

  save_changes();
  tmux->Keys({"BSpace", "M-s"});  // SAVE with an empty name
  ASSERT_TRUE(tmux->WaitFor("NO FILE SPECIFIED")) << tmux->Screen();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("Error Message")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  EXPECT_TRUE(Files().empty());

  // A name without a dot gets ".INI", as the program's argument does; the
  // quit then goes on.
  save_changes();
  tmux->Keys({"M-i"});
  tmux->Type("myproj");
  tmux->Keys({"M-s"});
  EXPECT_EQ(tmux->WaitForExit(), 0) << tmux->Screen();
  EXPECT_EQ(Files(), std::vector<std::string>{"myproj.INI"});
}

// A settings file holding two documents, with the mode Auto.
SETTINGS TwoDocuments() {
  SETTINGS s = DefaultSettings();
  s.MODE = MakeText("AUTO_MODE");
  s.INPUT_COUNT = 2;
  s.INPUT_FILES[0] = MakeFileSpec("one.txt");
  s.INPUT_FILES[1] = MakeFileSpec("two.txt");
  return s;
}

// A named file that is not there says so and shows the defaults; F9 then
// asks before it replaces a NORK.INI that holds other settings, and Enter
// keeps that file.
TEST_F(MenuProgram, MissingNamedFileIsReportedAndF9AsksBeforeReplacing) {
  const std::string kept = SettingsFileText(TwoDocuments());
  dir.Write("NORK.INI", kept);
  tmux = std::make_unique<TmuxSession>(dir.path().string(), std::string(NORK_MNU_PATH) + " nothere",
                                       status.path().string());
  ASSERT_TRUE(tmux->WaitFor("nothere.INI not found; the default settings are shown"))
      << tmux->Screen();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("Error Message")) << tmux->Screen();
  tmux->Keys({"F9"});
  ASSERT_TRUE(tmux->WaitFor("REPLACE FILE ?")) << tmux->Screen();
  EXPECT_NE(tmux->Screen().find("NORK.INI exists and holds"), std::string::npos);
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("REPLACE FILE ?")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  EXPECT_EQ(dir.Read("NORK.INI"), kept);
  tmux->Keys({"F9"});
  ASSERT_TRUE(tmux->WaitFor("REPLACE FILE ?")) << tmux->Screen();
  tmux->Keys({"M-r"});
  EXPECT_EQ(tmux->WaitForExit(), 1);
  EXPECT_EQ(dir.Read("NORK.INI"), SettingsFileText(DefaultSettings()));
  EXPECT_EQ(Files(), std::vector<std::string>{"NORK.INI"});  // no temporary left behind
}

// The loaded file, changed by another program while the menu ran, is not
// replaced without a word either; a file that already holds the settings
// shown is replaced without a question.
TEST_F(MenuProgram, F9AsksOnlyWhenTheFileOnDiskHoldsOtherSettings) {
  dir.Write("NORK.INI", SettingsFileText(TwoDocuments()));
  Start();
  SETTINGS other = TwoDocuments();
  other.INPUT_COUNT = 1;
  dir.Write("NORK.INI", SettingsFileText(other));
  tmux->Keys({"F9"});
  ASSERT_TRUE(tmux->WaitFor("REPLACE FILE ?")) << tmux->Screen();
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForGone("REPLACE FILE ?")) << tmux->Screen();
  EXPECT_EQ(dir.Read("NORK.INI"), SettingsFileText(other));
  dir.Write("NORK.INI", SettingsFileText(TwoDocuments()) + "\r\n");
  tmux->Keys({"F9"});
  EXPECT_EQ(tmux->WaitForExit(), 1) << tmux->Screen();
  EXPECT_EQ(dir.Read("NORK.INI"), SettingsFileText(TwoDocuments()));
}

// F7 opens on the name line, filled with the loaded file's name: Enter saves
// back to it without a question; another existing file asks first.
TEST_F(MenuProgram, SaveOffersTheLoadedNameAndAsksBeforeReplacingAnother) {
  dir.Write("PROJ.INI", SettingsFileText(TwoDocuments()));
  const std::string other = SettingsFileText(DefaultSettings());
  dir.Write("OTHER.INI", other);
  Start("PROJ");
  tmux->Keys({"F4"});
  ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"d", "M-o"});  // Debug
  ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"F7"});
  ASSERT_TRUE(tmux->WaitFor("SAVE an INI-file")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("PROJ.INI")) << tmux->Screen();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("SAVE an INI-file")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  EXPECT_NE(dir.Read("PROJ.INI").find("\r\nDEBUG_MODE"), std::string::npos);

  tmux->Keys({"F7"});
  ASSERT_TRUE(tmux->WaitFor("SAVE an INI-file")) << tmux->Screen();
  tmux->Type("OTHER");  // typing replaces the offered name
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("REPLACE FILE ?")) << tmux->Screen();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("REPLACE FILE ?")) << tmux->Screen();
  EXPECT_EQ(dir.Read("OTHER.INI"), other);

  tmux->Keys({"F7"});
  ASSERT_TRUE(tmux->WaitFor("SAVE an INI-file")) << tmux->Screen();
  tmux->Type("OTHER");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitFor("REPLACE FILE ?")) << tmux->Screen();
  tmux->Keys({"M-r"});
  ASSERT_TRUE(tmux->WaitForGone("REPLACE FILE ?")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  EXPECT_EQ(dir.Read("OTHER.INI"), dir.Read("PROJ.INI"));
  tmux->Keys({"M-x"});  // saved: no query
  EXPECT_EQ(tmux->WaitForExit(), 0);
}

// Enter in an input line presses the dialog's main button: OK in
// Parameters, SAVE and LOAD in the file selection dialogs.
TEST_F(MenuProgram, EnterInAnInputLinePressesTheMainButton) {
  Start();
  tmux->Keys({"F4"});
  ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"M-s"});
  tmux->Type("out.rpt");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();

  tmux->Keys({"F7"});
  ASSERT_TRUE(tmux->WaitFor("SAVE an INI-file")) << tmux->Screen();
  tmux->Keys({"M-i"});
  tmux->Type("proj");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("SAVE an INI-file")) << tmux->Screen();
  ASSERT_EQ(Files(), std::vector<std::string>{"proj.INI"});

  // Loading the file just saved: the settings stay the same, so F9 asks
  // nothing.
  tmux->Keys({"F6"});
  ASSERT_TRUE(tmux->WaitFor("LOAD an INI-file")) << tmux->Screen();
  tmux->Keys({"M-i"});
  tmux->Type("proj.INI");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("LOAD an INI-file")) << tmux->Screen();
  tmux->Keys({"F9"});
  EXPECT_EQ(tmux->WaitForExit(), 1);
  EXPECT_EQ(dir.Read("NORK.INI"), dir.Read("proj.INI"));
  EXPECT_NE(dir.Read("NORK.INI").find("\r\nout.rpt\r\n"), std::string::npos);
}

// The Syntax dialog's one-character lines show their character.
TEST_F(MenuProgram, SyntaxDialogShowsTheCommandCharAndOptionMarker) {
  Start();
  tmux->Keys({"F5"});
  ASSERT_TRUE(tmux->WaitFor("SYNTAX DIALOG")) << tmux->Screen();
  // The first word right of a label, on its row.
  auto after_label = [&](const std::string& label) {
    std::istringstream screen(tmux->Screen());
    for (std::string line; std::getline(screen, line);) {
      if (const size_t at = line.find(label); at != std::string::npos) {
        std::istringstream rest(line.substr(at + label.size()));
        std::string word;
        rest >> word;
        return word;
      }
    }
    return std::string("(no such row)");
  };
  EXPECT_EQ(after_label("End marker    :"), "ENDOF") << tmux->Screen();
  EXPECT_EQ(after_label("Command char  :"), "*") << tmux->Screen();
  EXPECT_EQ(after_label("Option Marker :"), "#") << tmux->Screen();
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForGone("SYNTAX DIALOG")) << tmux->Screen();
  tmux->Keys({"M-x"});
  EXPECT_EQ(tmux->WaitForExit(), 0);
}

// Reopened, the Mode cluster has its cursor on the chosen mode: Down from
// Auto gives Debug.
TEST_F(MenuProgram, ParametersReopenWithTheCursorOnTheChosenMode) {
  Start();
  ChangeASetting();  // Auto
  tmux->Keys({"F4"});
  ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"M-m", "Down", "M-o"});
  ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"F9"});
  EXPECT_EQ(tmux->WaitForExit(), 1);
  EXPECT_TRUE(dir.Read("NORK.INI").find("\r\nDEBUG_MODE") != std::string::npos)
      << dir.Read("NORK.INI");
}

// Under TERM=xterm-256color, keys whose sequences that terminal type does
// not describe still work in an open dialog with an edited field, and an
// unknown sequence is dropped without closing it.
TEST_F(MenuProgram, KeysFromOtherTerminalsEditAnOpenDialog) {
  Start();
  tmux->Keys({"F4"});
  ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"M-s"});
  tmux->Type("abc");
  tmux->Hex("1b 5b 31 7e");  // Home as tmux and the Linux console send it
  tmux->Type("X");
  tmux->Hex("1b 5b 34 7e");  // End, likewise
  tmux->Type("Y");
  tmux->Hex("1b 5b 39 39 7e");  // no key at all
  tmux->Hex("1b 5b 37 7e");     // Home as rxvt sends it
  tmux->Hex("1b 5b 33 7e");     // Delete: the X goes
  tmux->Hex("1b 5b 38 7e");     // End as rxvt sends it
  tmux->Type("Z");
  ASSERT_TRUE(tmux->WaitFor("abcYZ")) << tmux->Screen();
  EXPECT_NE(tmux->Screen().find("PARAMETERS"), std::string::npos);
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"F9"});
  EXPECT_EQ(tmux->WaitForExit(), 1);
  EXPECT_NE(dir.Read("NORK.INI").find("\r\nabcYZ\r\n"), std::string::npos);
}

TEST_F(MenuProgram, ChangingASettingBackAsksNothing) {
  Start();
  ChangeASetting();
  tmux->Keys({"F4"});
  ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"i", "M-o"});
  ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"M-x"});
  EXPECT_EQ(tmux->WaitForExit(), 0);
}

TEST_F(MenuProgram, ArgumentWithoutDotLoadsItsIniFile) {
  SETTINGS s = DefaultSettings();
  s.MODE = MakeText("AUTO_MODE");
  s.INPUT_COUNT = 1;
  s.INPUT_FILES[0] = MakeFileSpec("doc.txt");
  dir.Write("PROJ.INI", SettingsFileText(s));
  Start("PROJ");
  tmux->Keys({"F9"});  // no query: the loaded settings are unchanged
  EXPECT_EQ(tmux->WaitForExit(), 1);
  EXPECT_EQ(dir.Read("NORK.INI"), dir.Read("PROJ.INI"));
}

TEST_F(MenuProgram, CorruptFileShowsItsMessageThenTheDefaults) {
  dir.Write("NORK.INI", "nothing a settings file would hold\r\n");
  tmux = std::make_unique<TmuxSession>(dir.path().string(), NORK_MNU_PATH, status.path().string());
  ASSERT_TRUE(tmux->WaitFor("THE SPECIFIED INI-FILE IS CORRUPT.")) << tmux->Screen();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("Error Message")) << tmux->Screen();
  tmux->Keys({"F9"});
  EXPECT_EQ(tmux->WaitForExit(), 1);
  EXPECT_EQ(dir.Read("NORK.INI"), SettingsFileText(DefaultSettings()));
}

}  // namespace
}  // namespace nork::testing
