/*
 * Checks how the settings' mode and module list pick a main stub's module and path, then runs
 * GENMOD on hand-built stub lists in a temporary directory. The selection tests call the pure
 * functions with settings from WithModules and Entry. The GENMOD tests read a small document
 * through the source file table first, so that their stubs hold stored lines, then compare module
 * files, terminal text and option values.
 */
#include "engine/generate/module_generator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/generate/generate_test_fixture.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork {
namespace {

using testing::TempDir;

SETTINGS WithModules(std::string_view mode, std::initializer_list<MODULE_ENTRY> entries) {
  SETTINGS s = DefaultSettings();
  s.MODULES_MODE = MakeText(mode);
  // Entries go in at MODULE_COUNT as it grows, so an entry's place in the list is the index that
  // ListedEntry returns.
  for (const MODULE_ENTRY& entry : entries)
    s.MODULES[static_cast<size_t>(s.MODULE_COUNT++)] = entry;
  return s;
}

// The parameters put the directory first, while MODULE_ENTRY is filled with the name first;
// swapping either order would make the tests look up directories as names.
MODULE_ENTRY Entry(std::string_view directory, std::string_view name) {
  return MODULE_ENTRY{MakeFileSpec(name), MakeFileSpec(directory)};
}

TEST(ModuleSelectionTest, ExtractedOnlyWhenTheModeSaysExactlySo) {
  EXPECT_TRUE(ExtractedMode(WithModules("EXTRACTED", {})));
  for (const char* mode : {"OMITTED", "EXTRACTED X", "extracted", "", "EXTRACT"}) {
    EXPECT_FALSE(ExtractedMode(WithModules(mode, {}))) << mode;
  }
}

TEST(ModuleSelectionTest, ListedByAllCharactersAndTheLastMatchWins) {
  const SETTINGS s = WithModules("EXTRACTED", {Entry("A/", "MOD.PAS"), Entry("B/", "OTHER"),
                                               Entry("C/", "MOD.PAS"), Entry("D/", "mod.pas")});
  EXPECT_EQ(ListedEntry(s, MakeTextLine("MOD.PAS")), 2);
  EXPECT_EQ(ListedEntry(s, MakeTextLine("mod.pas")), 3);
  EXPECT_EQ(ListedEntry(s, MakeTextLine("Mod.pas")), -1);
  EXPECT_EQ(ListedEntry(s, MakeTextLine("MOD")), -1);
  // Only the first MODULE_COUNT entries count.
  SETTINGS fewer = s;
  fewer.MODULE_COUNT = 2;
  // With a count of 2 the match at index 2 is out of reach, so the search falls back to the one at
  // index 0.
  EXPECT_EQ(ListedEntry(fewer, MakeTextLine("MOD.PAS")), 0);
  fewer.MODULE_COUNT = 0;
  EXPECT_EQ(ListedEntry(fewer, MakeTextLine("MOD.PAS")), -1);
}

TEST(ModuleSelectionTest, SpecIsDirectorySlashAndName) {
  EXPECT_EQ(TextOf(*ModuleSpec(MakeFileSpec("out/"), MakeTextLine("a.pas"))), "out/a.pas");
  EXPECT_EQ(TextOf(*ModuleSpec(MakeFileSpec("out"), MakeTextLine("a.pas"))), "out/a.pas");
  EXPECT_EQ(TextOf(*ModuleSpec(MakeFileSpec(""), MakeTextLine("a.pas"))), "a.pas");
  const std::string dir(120, 'd');
  // 120 characters, the added '/' and 11 more make exactly 132, the longest path that fits; the
  // 12-character name below makes 133 and gives nullopt.
  EXPECT_EQ(ModuleSpec(MakeFileSpec(dir), MakeTextLine("12345678901"))->length, 132);
  // A name that does not fit is not cut to another file's name.
  EXPECT_FALSE(ModuleSpec(MakeFileSpec(dir), MakeTextLine("123456789012")).has_value());
}

class GenmodTest : public testing::GenerateTest {
 protected:
  void SetUp() override {
    GenerateTest::SetUp();
    dir_.Write("doc", "(*** M ***)\ncode\n");
    EXPECT_EQ(FT_OPEN_SOURCE(MakeFileSpec("doc")), 0);
    FT_GET_LN(command_line_);
    FT_GET_LN(code_line_);
    FT_CLOSE_SOURCE();
  }
  // Appends a main stub with one slot; both segments come from the lines SetUp read, so that must
  // have run before.
  STUB* AddMain(STUB_LIST& list, std::string_view file) {
    STUB* stub = NewStub();
    ST_PUT_SEG(command_line_, stub->command);
    for (char c : file) SP_ADD_CHAR(c, stub->options.FILE_NAME);
    stub->slots = NewSlot();
    ST_PUT_SEG(code_line_, stub->slots->code);
    (list.first == nullptr ? list.first : list.last->next) = stub;
    // Moves only after the old last stub has been linked to the new one.
    list.last = stub;
    return stub;
  }

  LINE_RECORD command_line_{};
  LINE_RECORD code_line_{};
};

TEST_F(GenmodTest, WritesSelectedModulesAndGivesEveryMainStubTheOnDefaults) {
  STUB_LIST list{nullptr, nullptr};
  STUB* omitted = AddMain(list, "skip.out");
  STUB* written = AddMain(list, "keep.out");
  SP_STRING off;
  SP_INIT_STR(off);
  for (char c : std::string_view("OFF")) SP_ADD_CHAR(c, off);
  written->options.COMMENT_VALUE = off;
  // In a mode other than EXTRACTED the list names the modules to leave out: skip.out is listed and
  // dropped, keep.out is not and gets written.
  GENMOD(list, WithModules("OMITTED", {Entry("", "skip.out")}));

  EXPECT_FALSE(dir_.Exists("skip.out"));
  EXPECT_EQ(dir_.Read("keep.out"), "code\n");
  EXPECT_EQ(terminal_.str(),
            "Generating file:  keep.out\n"
            "Number of open slots in this module: 0\n"
            "Number of generated lines:  1\n" +
                std::string(72, '-') + "\n\n");
  // GENMOD fills in the defaults before it looks at the selection, so the skipped stub has them
  // too.
  EXPECT_EQ(SP_VIEW(omitted->options.INDENT_VALUE), "ON");
  EXPECT_EQ(SP_VIEW(omitted->options.COMMENT_VALUE), "ON");
  EXPECT_EQ(SP_VIEW(written->options.INDENT_VALUE), "ON");
  EXPECT_EQ(SP_VIEW(written->options.COMMENT_VALUE), "OFF");
}

// A stop in the middle of an expansion leaves the previous module file as it
// was and no temporary file behind.
TEST_F(GenmodTest, AStopDuringExpansionAbandonsTheModule) {
  dir_.Write("m.out", "previous\n");
  STUB_LIST list{nullptr, nullptr};
  STUB* stub = AddMain(list, "m.out");
  stub->slots->next = NewSlot();
  stub->slots->next->code = ST_SEGMENT{5, 3};  // broken: the segment store stops the run
  EXPECT_THROW(GENMOD(list, DefaultSettings()), StopRun);
  // GENMOD lets the stop pass without abandoning the module itself, so the directory is checked
  // only after the services are gone.
  services_.reset();  // the run ends
  EXPECT_EQ(dir_.Read("m.out"), "previous\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2) << "doc and m.out only";
}

}  // namespace
}  // namespace nork
