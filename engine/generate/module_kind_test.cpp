/*
 * Runs one table of module names through the three name questions, so that each row also shows
 * which questions a name must answer with no.
 */
#include "engine/generate/module_kind.h"

#include <gtest/gtest.h>

namespace nork {
namespace {

TEST(ModuleKindTest, NamesTellDirectivesMakeAndTabs) {
  struct Row {
    const char* module;
    bool directives;
    bool make;
    bool tabs;
  };
  // A suffix counts only with something before it in the base name: ".c" is no longer than its
  // suffix and fails, and "c.dir/README" is judged as "README". Case matters, so "MAKEFILE"
  // matches nothing. Makefile has false under tabs because that column covers just the names
  // outside ReadByMake's tables.
  const Row rows[] = {
      {"eval.c", true, false, false},        {"src/eval.h", true, false, false},
      {"x.cc", true, false, false},          {"x.cpp", true, false, false},
      {"x.cxx", true, false, false},         {"x.hh", true, false, false},
      {"x.hpp", true, false, false},         {"x.hxx", true, false, false},
      {"X.C", true, false, false},           {"X.H", true, false, false},
      {"x.m", true, false, false},           {"x.mm", true, false, false},
      {"parse.y", true, false, false},       {"lex.l", true, false, false},
      {"k.cu", true, false, false},          {"pre.i", true, false, false},
      {".c", false, false, false},           {"a.c.txt", false, false, false},
      {"c.dir/README", false, false, false}, {"x.py", false, false, false},
      {"x.pas", false, false, false},        {"Makefile", false, true, false},
      {"src/makefile", false, true, false},  {"GNUmakefile", false, true, false},
      {"rules.mk", false, true, false},      {"old.mak", false, true, false},
      {"Makefile.am", false, false, true},   {"Makefile.in", false, false, true},
      {"build.make", false, false, true},    {"main.go", false, false, true},
      {"data.tsv", false, false, true},      {"MAKEFILE", false, false, false},
  };
  for (const Row& row : rows) {
    // The name is streamed into the message because the row is otherwise not identifiable from a
    // failed comparison of two bools.
    EXPECT_EQ(ReadsLineDirectives(row.module), row.directives) << row.module;
    EXPECT_EQ(ReadByMake(row.module), row.make) << row.module;
    EXPECT_EQ(TabSignificant(row.module), row.tabs) << row.module;
  }
}

}  // namespace
}  // namespace nork
