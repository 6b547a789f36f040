// NORK_MNU in a real terminal (tmux, 80 x 25): the file selection dialog of
// Load INI and Save INI, and the source-file list.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "settings/settings.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace nork::testing {
namespace {

constexpr const char* kStatusLine = "Alt-X Exit  F1 Help  F2 Sources";

class MenuFiles : public ::testing::Test {
 protected:
  TempDir dir;     // the program's current directory
  TempDir status;  // its exit status, kept apart from dir
  std::unique_ptr<TmuxSession> tmux;

  // The current directory as the program sees it, ending with '/'.
  std::string Here() const { return std::filesystem::canonical(dir.path()).string() + "/"; }
  void Start() {
    tmux =
        std::make_unique<TmuxSession>(dir.path().string(), NORK_MNU_PATH, status.path().string());
    ASSERT_TRUE(tmux->WaitFor(kStatusLine)) << tmux->Screen();
  }
  // The screen row that holds text, or -1.
  int RowOf(const std::string& text) const {
    std::istringstream screen(tmux->Screen());
    std::string line;
    for (int row = 0; std::getline(screen, line); ++row)
      if (line.find(text) != std::string::npos) return row;
    return -1;
  }
  SETTINGS ReadSettings(const std::string& name) const {
    TextReader f;
    SETTINGS s = DefaultSettings();
    bool ok = false;
    Text132 message = BlankText();
    int16_t code = 0;
    READ_SETTINGS(f, s, MakeFileSpec(dir / name), ok, message, code);
    EXPECT_TRUE(ok && code == 0) << name;
    return s;
  }
};

TEST_F(MenuFiles, SourceFilePickedFromTheListReachesTheSettingsFile) {
  dir.Write("doc.txt", "text");
  Start();
  tmux->Keys({"F2"});
  ASSERT_TRUE(tmux->WaitFor("Select source files")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("doc.txt")) << tmux->Screen();
  // Confirm, Use, Move, Cancel, the name line, then the file list; down to
  // the file after "." and "..".
  // Use, then Confirm: the keys are read in order.
  tmux->Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Down", "Down", "M-u", "M-f"});
  ASSERT_TRUE(tmux->WaitForGone("Select source files")) << tmux->Screen();
  tmux->Keys({"F9"});
  ASSERT_EQ(tmux->WaitForExit(), 1);
  const SETTINGS s = ReadSettings("NORK.INI");
  ASSERT_EQ(s.INPUT_COUNT, 1);
  // A file in the current directory is listed relative to it.
  EXPECT_EQ(TextOf(s.INPUT_FILES[0]), "doc.txt");
}

TEST_F(MenuFiles, LoadDialogListsDirectoriesThenIniFilesInNameOrder) {
  for (const char* d : {"sub2", "sub1"}) std::filesystem::create_directory(dir.path() / d);
  for (const char* f : {"b.INI", "a.ini", "c.txt"}) dir.Write(f, "x");
  Start();
  tmux->Keys({"F6"});
  ASSERT_TRUE(tmux->WaitFor("LOAD an INI-file")) << tmux->Screen();
  ASSERT_TRUE(tmux->WaitFor("b.INI")) << tmux->Screen();
  const int rows[] = {RowOf(" .        DIR"), RowOf(" ..       DIR"), RowOf(" sub1     DIR"),
                      RowOf(" sub2     DIR"), RowOf(" a.ini "),       RowOf(" b.INI ")};
  for (size_t i = 1; i < std::size(rows); ++i)
    EXPECT_EQ(rows[i], rows[i - 1] + 1) << i << "\n" << tmux->Screen();
  EXPECT_EQ(RowOf("c.txt"), -1);
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForGone("LOAD an INI-file")) << tmux->Screen();
  tmux->Keys({"M-x"});
  EXPECT_EQ(tmux->WaitForExit(), 0);
}

TEST_F(MenuFiles, LoadingAMissingFileShowsItsName) {
  Start();
  tmux->Keys({"F6"});
  ASSERT_TRUE(tmux->WaitFor("LOAD an INI-file")) << tmux->Screen();
  tmux->Keys({"M-i"});
  tmux->Type("NOPE.INI");
  tmux->Keys({"M-l"});
  ASSERT_TRUE(tmux->WaitFor("FILE NOT FOUND: " + Here() + "NOPE.INI")) << tmux->Screen();
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForGone("Error Message")) << tmux->Screen();
  tmux->Keys({"M-x"});  // nothing changed: no query
  EXPECT_EQ(tmux->WaitForExit(), 0);
}

TEST_F(MenuFiles, SavedFileEqualsWhatStartExtractionWrites) {
  Start();
  tmux->Keys({"F4"});  // a setting that differs from the defaults
  ASSERT_TRUE(tmux->WaitFor("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"a", "M-o"});
  ASSERT_TRUE(tmux->WaitForGone("PARAMETERS")) << tmux->Screen();
  tmux->Keys({"F7"});
  ASSERT_TRUE(tmux->WaitFor("SAVE an INI-file")) << tmux->Screen();
  tmux->Keys({"M-i"});
  tmux->Type("MINE.INI");
  tmux->Keys({"M-s"});
  ASSERT_TRUE(tmux->WaitForGone("SAVE an INI-file")) << tmux->Screen();
  tmux->Keys({"F9"});
  ASSERT_EQ(tmux->WaitForExit(), 1);
  EXPECT_EQ(dir.Read("MINE.INI"), dir.Read("NORK.INI"));
  EXPECT_EQ(TrimmedText(ReadSettings("MINE.INI").MODE), "AUTO_MODE");
}

}  // namespace
}  // namespace nork::testing
