// The menu on input it cannot use: settings-file arguments that are no
// readable settings file, a help file cut short or damaged, and a directory of
// ten thousand files with names that hold blanks, line ends and bytes that are
// no UTF-8. Nothing crashes or waits; what cannot be used is said in the
// error box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "menu/file_select_dialog.h"
#include "menu/help_dialog.h"
#include "menu/menu_app.h"
#include "menu/menu_commands.h"
#include "tests/support/temp_dir.h"
#include "ui/dialog.h"
#include "ui/help/help_file.h"
#include "ui/label.h"
#include "ui/ui_test_support.h"

namespace nork {
namespace {

using testing::RecordingApp;
using testing::TempDir;
namespace fs = std::filesystem;

const std::string kCorrupt = "THE SPECIFIED INI-FILE IS CORRUPT.";

// The current directory of the process while it lives.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

std::string RandomBytes(std::mt19937& random, size_t size) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

// The text of the error box on top, or "" when no error box is shown.
std::string ErrorBoxText() {
  const auto* box = dynamic_cast<const TDialog*>(TView::TopView());
  if (box == nullptr || box->Title() != "Error Message") return "";
  for (const TView* child : box->Children()) {
    if (const auto* text = dynamic_cast<const TStaticText*>(child)) return text->Text();
  }
  return "";
}

TEST(MenuBadInput, SettingsArgumentThatIsNoReadableFile) {
  struct Case {
    std::string what;
    std::function<void()> make;  // creates SETTINGS.INI in the current directory
    std::string box;             // the error box's text; empty: no box
  };
  std::mt19937 random(7);
  std::vector<Case> cases = {
      {"missing", [] {}, ""},
      {"directory", [] { fs::create_directory("SETTINGS.INI"); },
       "CANNOT READ SETTINGS.INI: Is a directory"},
      {"named pipe without a writer", [] { ASSERT_EQ(mkfifo("SETTINGS.INI", 0600), 0); }, kCorrupt},
      {"binary", [&] { std::ofstream("SETTINGS.INI") << RandomBytes(random, 4096); }, kCorrupt},
      {"empty", [] { std::ofstream("SETTINGS.INI"); }, kCorrupt},
  };
  // Permissions do not hold back the superuser.
  if (geteuid() != 0) {
    cases.push_back({"unreadable",
                     [] {
                       std::ofstream("SETTINGS.INI") << "x";
                       fs::permissions("SETTINGS.INI", fs::perms::none);
                     },
                     "CANNOT READ SETTINGS.INI: Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    InDirectory here(dir.path());
    c.make();
    TScriptedEvents events;
    if (!c.box.empty()) {
      // The box shows while the application starts.
      events.Then([&] { EXPECT_EQ(ErrorBoxText(), c.box); });
      events.Key(kbEnter);
    }
    TMenuApp app(events, nullptr, {80, 25}, TPaletteKind::kColor, "SETTINGS.INI");
    EXPECT_TRUE(events.Done());
    EXPECT_TRUE(SameMenuData(app.Data, DefaultMenuData()));
    EXPECT_TRUE(SameMenuData(app.Saved, app.Data));
  }
}

// The help window on the built help file cut or damaged at random places:
// following references, scrolling, going back and closing never fail.
TEST(MenuBadInput, HelpFileCutOrDamagedAtRandomPlaces) {
  const std::string built = TempDir::ReadFile(NORK_HELP_FILE_PATH);
  ASSERT_FALSE(built.empty());
  const std::vector<std::uint16_t> contexts = HelpFile(built).Contexts();
  ASSERT_FALSE(contexts.empty());
  std::mt19937 random(22);
  std::uniform_int_distribution<size_t> place(0, built.size() - 1);
  std::uniform_int_distribution<size_t> context(0, contexts.size() - 1);
  TempDir dir;
  const std::string file = dir / kHelpFileName;
  for (int round = 0; round < 120; ++round) {
    std::string bytes = built;
    if (round % 2 == 0) {
      bytes.resize(place(random));
    } else {
      for (int n = 0; n < 1 + round % 8; ++n) bytes[place(random)] = RandomBytes(random, 1)[0];
    }
    dir.Write(kHelpFileName, bytes);
    SCOPED_TRACE("round " + std::to_string(round));
    TScriptedEvents events;
    RecordingApp app(events);
    int16_t status = 1;
    THelpDialog help(file, contexts[context(random)], status);
    ASSERT_EQ(status, 0);
    for (uint16_t key : {kbF2, kbEnter, kbPgDn, kbShiftF2, kbEnter, kbEnd, kbF2, kbEnter})
      events.Key(key);
    events.Key(kbEsc);
    EXPECT_EQ(app.ExecView(&help), cmClose);
    EXPECT_TRUE(events.Done());
  }
}

// Ten thousand files and a few odd names: the list holds them all in order,
// scrolls to either end, and an odd name is chosen exactly as it is.
TEST(MenuBadInput, FileDialogOnTenThousandFilesAndOddNames) {
  TempDir dir;
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.INI", i);
    std::ofstream(dir.path() / name);
  }
  const std::vector<std::string> odd = {"with blank.INI", " lead.INI",       "line\nend.INI",
                                        "tab\there.INI",  "bad\xff\xfe.INI", "cut\xc3.INI"};
  for (const std::string& name : odd) std::ofstream(dir.path() / name);
  fs::create_directory(dir.path() / "odd\ndir");
  const std::string root = fs::canonical(dir.path()).string() + "/";
  InDirectory here(root);

  auto d = MakeFileSelectDialog(kLoadIniUse);
  ASSERT_EQ(d->Entries.size(), 3u + 10000u + odd.size());  // ".", "..", "odd\ndir"
  EXPECT_EQ(d->Entries[2].Name, "odd\ndir");
  auto index_of = [&](const std::string& name) {
    for (size_t i = 0; i < d->Entries.size(); ++i)
      if (d->Entries[i].Name == name) return static_cast<int>(i);
    return -1;
  };
  TScriptedEvents events;
  RecordingApp app(events);
  events.Then([&] { d->FileList->Select(); });
  events.Key(kbEnd).Then(
      [&] { EXPECT_EQ(d->FileList->focused, static_cast<int>(d->Entries.size()) - 1); });
  events.Key(kbPgUp).Key(kbPgUp).Key(kbHome).Key(kbPgDn).Key(kbDown);
  for (const std::string& name : odd) {
    events.Then([&, name] {
      const int at = index_of(name);
      ASSERT_GE(at, 0) << name;
      d->FileList->FocusItem(at);
      EXPECT_EQ(d->GetFileName(), root + name);
    });
    events.Key(kbUp).Key(kbDown);
  }
  events.Key(kbEsc);
  app.ExecView(d.get());
  EXPECT_TRUE(events.Done());
}

}  // namespace
}  // namespace nork
