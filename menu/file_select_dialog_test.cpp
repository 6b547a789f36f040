// The file selection dialog on a temporary directory tree: listing order and
// row texts, navigation, typed directories and the chosen file name.
#include "menu/file_select_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::RecordingApp;
using testing::TempDir;

// The temporary directory as the current directory shows it, ending with '/'.
std::string RealDir(const TempDir& dir) {
  // The temporary directory may be reached through a symbolic link; canonical resolves it, so the
  // text compares equal to paths built from the current directory.
  return std::filesystem::canonical(dir.path()).string() + "/";
}

// Sets the modification time of file to the given local time.
void SetLocalTime(const std::string& file, int year, int month, int day, int hour, int minute) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0: 1992 and 3 become 92 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // -1 lets mktime work out whether summer time applies; a fixed 0 could shift the hour.
  t.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

std::vector<std::string> Names(const TDirEntries& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name);
  return names;
}

// Runs the current directory of the process in dir for one test.
class InDirectory {
 public:
  // The old directory is read before the switch, and the destructor goes back to it even when a
  // test returns early at a failed ASSERT.
  explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(FileSelectPaths, SplitMatchAndNormalise) {
  const struct {
    const char* path;
    TPathParts parts;
  } splits[] = {
      {"/a/b/*.INI", {"/a/b/", "*", ".INI"}},
      {"name", {"", "name", ""}},
      {"/data", {"/", "data", ""}},
      {"d/x.tar.gz", {"d/", "x.tar", ".gz"}},
      {"/a/", {"/a/", "", ""}},
  };
  for (const auto& c : splits) {
    const TPathParts p = SplitPath(c.path);
    EXPECT_EQ(p.Dir + "|" + p.Name + "|" + p.Ext,
              c.parts.Dir + "|" + c.parts.Name + "|" + c.parts.Ext)
        << c.path;
  }
  // "nork.in" fails because the pattern's last letter is left over, "ini" because it has no dot,
  // and "nrk.txt" because '?' takes the "r" and 'R' then meets "k".
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } matches[] = {
      {"*.INI", "nork.ini", true},  {"*.INI", "NORK.INI", true},  {"*.INI", "nork.in", false},
      {"*.INI", "ini", false},      {"*.*", "Makefile", true},    {"*.*", "a.b.c", true},
      {"N?RK.*", "nork.txt", true}, {"N?RK.*", "nrk.txt", false}, {"A*B*C", "axxbyyc", true},
      {"A*B*C", "axxbyy", false},
  };
  for (const auto& c : matches)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;

  EXPECT_EQ(NormalDirectory("/a/./b//c/../"), "/a/b/");
  EXPECT_EQ(NormalDirectory("/.."), "/");
  // Holds only if CurrentDirectory itself ends with '/'. In the next case "sub" need not exist, as
  // the steps are dropped in the text alone.
  EXPECT_EQ(NormalDirectory(""), platform::CurrentDirectory());
  EXPECT_EQ(NormalDirectory("sub/.."), platform::CurrentDirectory());
}

// A file name may fill 12 columns and a directory name 8; the table has a name at each limit and
// one a character longer.
TEST(FileSelectRows, FixedColumnsAndLongNames) {
  const struct {
    TDirEntry entry;
    const char* row;
  } cases[] = {
      {{"FOO.INI", false, 1992, 3, 5, 9, 7}, "FOO.INI      05-03-92 09:07"},
      {{"SUBDIR", true, 1992, 3, 5, 9, 7}, "SUBDIR   DIR 05-03-92 09:07"},
      {{"..", true, 2024, 12, 31, 23, 59}, "..       DIR 31-12-24 23:59"},
      {{"TWELVE12.INI", false, 2001, 1, 2, 3, 4}, "TWELVE12.INI 02-01-01 03:04"},
      {{"EIGHT__8", true, 1992, 3, 5, 9, 7}, "EIGHT__8 DIR 05-03-92 09:07"},
      // Longer names are cut before the next column and marked.
      {{"a-long-file-name.txt", false, 1992, 3, 5, 9, 7}, "a-long-file~ 05-03-92 09:07"},
      {{"THIRTEEN.INI1", false, 1992, 3, 5, 9, 7}, "THIRTEEN.IN~ 05-03-92 09:07"},
      {{"directory", true, 1992, 3, 5, 9, 7}, "directo~ DIR 05-03-92 09:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirEntryRow(c.entry), c.row) << c.entry.Name;
}

// The row is cut, the entry never: moving onto a long name puts all of it
// into the name line.
TEST(FileSelectRows, FocusingACutNameFillsTheWholeName) {
  TempDir dir;
  const std::string name = "a-settings-file-with-a-long-name.INI";
  dir.Write(name, "");
  TFileSelectDialog dialog("LOAD an INI-file", "~L~OAD", "Load ~I~NI-file", 5, (dir / "*.INI"));
  // The rows are ".", ".." and the file, which is therefore index 2.
  ASSERT_EQ(dialog.FileList->Count, 3);
  // 11 characters of the name, the mark and the blank before the date make 13.
  EXPECT_EQ(dialog.FileList->GetText(2, 13), "a-settings-~ ");
  dialog.FileList->FocusItem(2);
  EXPECT_EQ(dialog.NameLine->Text(), name);
}

class FileSelectTree : public ::testing::Test {
 protected:
  // "Alpha" and "A.INI" test the order of capitals, "gamma.d" is a directory with an extension,
  // and "c.txt" is a file that "*.INI" leaves out. Creating "a/b" also makes a.
  void SetUp() override {
    for (const char* d : {"beta", "Alpha", "gamma.d", "a/b"})
      std::filesystem::create_directories(dir.path() / d);
    for (const char* f : {"b.ini", "A.INI", "c.txt", "x.Ini", "a/b/deep.ini"}) dir.Write(f, "x");
    root = RealDir(dir);
  }
  // The returned dialog is built in place in the caller's variable. That matters because its list
  // holds the address of the dialog's Entries, which a copy or move would leave pointing at the
  // old object.
  TFileSelectDialog Dialog(const std::string& wildcard) {
    return TFileSelectDialog("LOAD an INI-file", "~L~OAD", "Load ~I~NI-file", 5, wildcard);
  }
  // Selects the entry called name as a double click or Space would.
  static void Choose(TFileSelectDialog& d, const std::string& name) {
    const auto names = Names(d.Entries);
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    // The focus has to move first, as DirChosen acts on the focused entry and gets no index with
    // the command.
    d.FileList->FocusItem(static_cast<int>(at - names.begin()));
    d.FileList->SelectItem(d.FileList->focused);
  }
  TempDir dir;
  std::string root;
};

TEST_F(FileSelectTree, DirectoriesFirstThenMatchingFilesEachInNameOrder) {
  EXPECT_EQ(Names(ListDirectory(root + "*.INI")),
            (std::vector<std::string>{".", "..", "Alpha", "a", "beta", "gamma.d", "A.INI", "b.ini",
                                      "x.Ini"}));
  EXPECT_EQ(Names(ListDirectory(root + "a/b/*.*")),
            (std::vector<std::string>{".", "..", "deep.ini"}));
  // A directory that cannot be read gives an empty list.
  EXPECT_TRUE(ListDirectory(root + "missing/*.*").empty());

  // The time is set before the dialog is made, since the listing keeps the times it read.
  SetLocalTime(dir / "A.INI", 1992, 3, 5, 9, 7);
  auto d = Dialog(root + "*.INI");
  // Six directory rows, counting "." and "..", and three files, so index 6 is the first file.
  EXPECT_EQ(d.FileList->Count, 9);
  EXPECT_EQ(d.FileList->GetText(6, 27), "A.INI        05-03-92 09:07");
  EXPECT_EQ(d.FileList->GetText(2, 27).substr(0, 12), "Alpha    DIR");
}

TEST_F(FileSelectTree, NavigationKeepsPathLineAndListingTogether) {
  auto d = Dialog(root + "a/b/*.INI");
  ASSERT_EQ(Names(d.Entries), (std::vector<std::string>{".", "..", "deep.ini"}));
  Choose(d, "..");
  EXPECT_EQ(d.Path, root + "a/*.INI");
  EXPECT_EQ(d.DirLine->Text(), d.Path);
  EXPECT_EQ(Names(d.Entries), (std::vector<std::string>{".", "..", "b"}));
  Choose(d, "b");  // down again, the wildcard stays
  EXPECT_EQ(d.Path, root + "a/b/*.INI");
  // "." reads the same directory again.
  dir.Write("a/b/new.ini", "x");
  Choose(d, ".");
  EXPECT_EQ(d.Path, root + "a/b/*.INI");
  EXPECT_EQ(Names(d.Entries), (std::vector<std::string>{".", "..", "deep.ini", "new.ini"}));

  // ".." from a first-level directory gives the root.
  const std::filesystem::path real(root);
  // The first element of an absolute path is "/" itself, so the next one is the first directory
  // name: "/tmp/x/" gives "/tmp/".
  const std::string first = "/" + std::next(real.begin())->string() + "/";
  auto top = Dialog(first + "*.INI");
  Choose(top, "..");
  EXPECT_EQ(top.Path, "/*.INI");
  // and at the root ".." stays there.
  Choose(top, "..");
  EXPECT_EQ(top.Path, "/*.INI");
}

TEST_F(FileSelectTree, TypedDirectoryTakesEffectWhenTheFocusMoves) {
  auto d = Dialog(root + "*.INI");
  const struct {
    std::string typed;
    std::string path;
  } cases[] = {
      {root + "a/b", root + "a/b.*"},  // the last part counts as the name
      {root + "a/b/", root + "a/b/*.*"},
      {root + "a/b/DEEP.*", root + "a/b/DEEP.*"},
  };
  for (const auto& c : cases) {
    // The line needs the focus first, so that SelectNext moves it away and the broadcast leads to
    // TakeDirLine.
    d.DirLine->Select();
    d.DirLine->SetText(c.typed);
    EXPECT_NE(d.Path, c.path);  // typing alone changes nothing
    d.SelectNext(true);
    EXPECT_EQ(d.Path, c.path) << c.typed;
    EXPECT_EQ(d.DirLine->Text(), c.path);
  }
  // The last case leaves the wildcard "DEEP.*", which matches deep.ini because case is ignored.
  EXPECT_EQ(Names(d.Entries), (std::vector<std::string>{".", "..", "deep.ini"}));
}

TEST_F(FileSelectTree, FocusingAFileCopiesItsNameDirectoriesDoNot) {
  auto d = Dialog(root + "*.INI");
  d.FileList->Select();
  d.NameLine->SetText("typed");
  auto key = [&](uint16_t k) {
    TEvent e = TEvent::Key(k);
    d.HandleEvent(e);
  };
  key(kbDown);  // ".."
  EXPECT_EQ(d.NameLine->Text(), "typed");
  key(kbEnd);
  EXPECT_EQ(d.NameLine->Text(), "x.Ini");
  key(kbUp);
  EXPECT_EQ(d.NameLine->Text(), "b.ini");
  // Home goes back to ".", a directory, so the last file name stays in the line.
  key(kbHome);
  EXPECT_EQ(d.NameLine->Text(), "b.ini");
}

TEST_F(FileSelectTree, FileNameFromTheNameLine) {
  auto d = Dialog(root + "a/*.INI");
  // Only a name without '/' gets the shown directory in front. "sub/NEW.INI" stays relative as
  // typed, although the dialog shows a.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"NEW.INI", root + "a/NEW.INI"},
      {"sub/NEW.INI", "sub/NEW.INI"},
      {"/etc/X.INI", "/etc/X.INI"},
  };
  for (const auto& [typed, name] : cases) {
    d.NameLine->SetText(typed);
    EXPECT_EQ(d.GetFileName(), name) << typed;
  }
}

TEST_F(FileSelectTree, LoadDialogLayoutAndRunInTheCurrentDirectory) {
  // The switch comes before the dialog is made, because its constructor completes a bare wildcard
  // with the current directory.
  InDirectory here(root);
  auto d = MakeFileSelectDialog(kLoadIniUse);
  EXPECT_EQ(d->GetBounds(), TRect(5, 1, 38, 22));
  EXPECT_EQ(d->Title(), "LOAD an INI-file");
  EXPECT_EQ(d->help_ctx, 7);
  EXPECT_EQ(d->Path, root + "*.INI");
  EXPECT_EQ(d->DirLine->Text(), "*.INI");
  const TRect bounds[] = {TRect(4, 18, 14, 20), TRect(18, 18, 28, 20), TRect(2, 2, 31, 3),
                          TRect(2, 1, 30, 2),   TRect(2, 4, 31, 5),    TRect(2, 3, 30, 4),
                          TRect(30, 5, 31, 17), TRect(2, 5, 30, 17)};
  // The children stand in the order of the constructor's Insert calls. ASSERT stops the test here
  // if there are fewer, before the loop indexes them.
  ASSERT_EQ(d->Children().size(), std::size(bounds));
  for (size_t i = 0; i < std::size(bounds); ++i)
    EXPECT_EQ(d->Children()[i]->GetBounds(), bounds[i]) << i;
  EXPECT_EQ(static_cast<TButton*>(d->Children()[0])->Title(), "~L~OAD");
  EXPECT_EQ(MakeFileSelectDialog(kSaveIniUse)->GetBounds(), TRect(40, 1, 73, 22));

  // Run: type a name, press LOAD; Esc gives none.
  TScriptedEvents events;
  RecordingApp app(events);
  // Runs as a scripted step while the dialog is up, so the application's help context is the
  // dialog's 7.
  events.Then([&] { EXPECT_EQ(app.GetHelpCtx(), 7); });
  // Alt-I goes to the name line by the marked letter of its label, and Alt-L presses the confirm
  // button. The events are queued beforehand, since RunFileSelect returns only when the dialog has
  // closed.
  events.Key(kbAlt('I')).Keys("MINE.INI").Key(kbAlt('L'));
  EXPECT_EQ(RunFileSelect(app, kLoadIniUse), root + "MINE.INI");
  events.Key(kbEsc);
  // Esc cancels the dialog, which gives nullopt rather than an empty name.
  EXPECT_EQ(RunFileSelect(app, kSaveIniUse), std::nullopt);
  EXPECT_TRUE(events.Done());
}

}  // namespace
}  // namespace nork
