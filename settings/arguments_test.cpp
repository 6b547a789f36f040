/*
 * Runs argument lists through a reader loop and compares the values read and the exact error text.
 * ReadArguments tries Operand, Flag, OptionalValue and Value in turn and rejects what none took.
 * The first test feeds it a table of rows; the second checks the optional value, then calls Reject
 * on a fresh reader directly.
 */
#include "settings/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nork {
namespace {

// What a small command reads: --strict, --settings FILE, --line=FORM (its
// value optional), operands; "" error when the arguments are sound.
struct Read {
  bool strict = false;
  std::string settings;
  std::string form;
  std::vector<std::string> operands;
  std::string error;
};

Read ReadArguments(const std::vector<std::string>& args) {
  Read read;
  ArgumentReader in(args);
  while (in.More()) {
    std::string operand;
    // Operand can come first because it refuses options until it has passed "--"; from then on it
    // takes every argument before the option rules see it.
    if (in.Operand(operand)) {
      read.operands.push_back(operand);
    } else if (in.Flag("--strict")) {
      read.strict = true;
    } else if (in.OptionalValue("--line", read.form)) {
      // Both --line alone and --line= leave an empty form here, so both get the default; after
      // --line=absolute, a later plain --line keeps "absolute".
      if (read.form.empty()) read.form = "named";
    } else if (!in.Value("--settings", "a file name", read.settings)) {
      in.Reject();
    }
  }
  read.error = in.Error();
  return read;
}

struct Row {
  std::vector<std::string> args;
  std::string settings;
  std::vector<std::string> operands;
  std::string error;
};

TEST(ArgumentReader, SameWordsForTheSameMistake) {
  const Row rows[] = {
      {{}, "", {}, ""},
      {{"--settings", "A.INI", "x"}, "A.INI", {"x"}, ""},
      {{"--settings=A.INI"}, "A.INI", {}, ""},
      {{"--settings", "--strict"}, "--strict", {}, ""},  // the next argument is the value
      {{"--settings"}, "", {}, "option --settings needs a file name"},
      {{"--settings="}, "", {}, "option --settings needs a file name"},
      {{"--settings", ""}, "", {}, "option --settings needs a file name"},
      {{"--bogus"}, "", {}, "unknown option '--bogus'"},
      {{"-x", "--bogus"}, "", {}, "unknown option '-x'"},  // the first mistake is told
      {{"--settingsX"}, "", {}, "unknown option '--settingsX'"},
      {{"--strict=yes"}, "", {}, "unknown option '--strict=yes'"},
      {{"-", "a"}, "", {"-", "a"}, ""},  // "-" is an operand
      {{"--", "--strict", "-x"}, "", {"--strict", "-x"}, ""},
  };
  for (const Row& row : rows) {
    const Read read = ReadArguments(row.args);
    // Printed with a failed check, to tell which row it was.
    const std::string args = ::testing::PrintToString(row.args);
    EXPECT_EQ(read.settings, row.settings) << args;
    EXPECT_EQ(read.operands, row.operands) << args;
    EXPECT_EQ(read.error, row.error) << args;
  }
}

TEST(ArgumentReader, OptionalValueAndStrayArguments) {
  EXPECT_EQ(ReadArguments({"--line"}).form, "named");
  EXPECT_EQ(ReadArguments({"--line=absolute"}).form, "absolute");
  EXPECT_TRUE(ReadArguments({"--strict", "--line"}).strict);

  // A command without operands rejects the first argument as a stray one.
  for (const auto& [arg, error] :
       {std::pair{"x", "unexpected argument 'x'"}, {"--x", "unknown option '--x'"}}) {
    // No rule runs first, so the leading dash alone decides which of the two messages Reject
    // gives.
    ArgumentReader in({arg});
    in.Reject();
    EXPECT_EQ(in.Error(), error);
  }
}

}  // namespace
}  // namespace nork
