/*
 * Checks the make rules on text and time values alone: no test here touches a file or runs make,
 * and TouchStamp is not called. Two tests walk through rows of input and expected result; the one
 * between them compares the whole makefile text, so a changed line or order fails it.
 */
#include "engine/make_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nork {
namespace {

TEST(MakeRulesTest, NamesMakeCannotRead) {
  struct Row {
    const char* name;
    const char* why;  // "" when make reads the name
  };
  // The pair ~x.c and x~.c shows that '~' is refused only in front; .Phony and .nork.stamp pass
  // because a special name has nothing but capitals and underscores after the dot.
  const Row rows[] = {
      {"src/a b#1$2:3*?[x]%=(y).c", ""},
      {"-x,{y}&!<z>@^'\".c", ""},
      {"a;b.c", "the character ';'"},
      {"a|b.c", "the character '|'"},
      {"a\\b.c", "the character '\\'"},
      {"a\tb.c", "the control character \\x09"},
      {"\ta.c", "the control character \\x09"},
      {"a\nb.c", "the control character \\x0a"},
      {"a\x7f.c", "the control character \\x7f"},
      {"~x.c", "a leading '~'"},
      {"x~.c", ""},
      {".PHONY", "the name of a special target"},
      {".DEFAULT_GOAL", "the name of a special target"},
      {".Phony", ""},
      {".nork.stamp", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(WhyMakeCannotRead(row.name), row.why) << row.name;
}

TEST(MakeRulesTest, RulesEscapeEachNameForWhereMakeReadsIt) {
  MakeRules rules;
  rules.settings_file = "my set.ini";
  // The name a=b%c.txt meets all three places, list, prerequisite and target, and is spelled
  // differently in each.
  rules.documents = {"doc#1.txt", "a=b%c.txt"};
  // The repeated src/x$y.c must appear once in the list and have one rule.
  rules.modules = {"src/x$y.c", "p%q.c", "src/x$y.c", "e=f.h"};
  rules.stamp = "st:amp";
  EXPECT_EQ(MakeRulesText(rules),
            "# Make rules of the last NORK_2 run that ended with 0.\n"
            "NORK_DEFAULT_GOAL := $(.DEFAULT_GOAL)\n"
            "NORK_EQUALS := =\n"
            "NORK_MODULES := src/x$$y.c p%q.c e=f.h\n"
            "NORK_DOCUMENTS := doc\\#1.txt a=b%c.txt\n"
            "st\\:amp: my\\ set.ini doc\\#1.txt a$(NORK_EQUALS)b%c.txt\n"
            "src/x$$y.c: st\\:amp ; +\n"
            "p\\%q.c: st\\:amp ; +\n"
            "e$(NORK_EQUALS)f.h: st\\:amp ; +\n"
            "doc\\#1.txt:\n"
            "a$(NORK_EQUALS)b\\%c.txt:\n"
            "ifneq ($(words $(wildcard $(NORK_MODULES))),$(words $(NORK_MODULES)))\n"
            ".PHONY: st\\:amp\n"
            "endif\n"
            ".DEFAULT_GOAL := $(NORK_DEFAULT_GOAL)\n");
}

TEST(MakeRulesTest, TheStampStaysOlderThanEveryInputItMayNotHaveSeen) {
  struct Row {
    timespec stored;
    std::vector<timespec> inputs;
    timespec stamp;
  };
  // The first two rows have no input at or after the stored time and keep it; the others lose
  // exactly one second, even where the input is 30 seconds ahead, and the nanoseconds stay.
  const Row rows[] = {
      {{100, 500}, {}, {100, 500}},
      {{100, 500}, {{99, 999'999'999}, {100, 499}}, {100, 500}},
      {{100, 500}, {{50, 0}, {100, 500}}, {99, 500}},  // equal: a whole-second file system
      {{100, 0}, {{100, 0}}, {99, 0}},
      {{100, 500}, {{130, 0}}, {99, 500}},  // changed while the run read it
  };
  for (const Row& row : rows) {
    const timespec stamp = StampTime(row.stored, row.inputs);
    EXPECT_EQ(stamp.tv_sec, row.stamp.tv_sec);
    EXPECT_EQ(stamp.tv_nsec, row.stamp.tv_nsec);
  }
}

}  // namespace
}  // namespace nork
