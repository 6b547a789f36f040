// The make rules of NORK_2 --deps: a makefile that a project's Makefile
// includes, so that make runs the engine when the settings file or a document
// changed and rebuilds only what depends on a module whose bytes changed.
//
//   NORK_DEFAULT_GOAL := $(.DEFAULT_GOAL)
//   NORK_MODULES := fib.c src/lexer.c         every module of the run
//   NORK_DOCUMENTS := fib.txt
//   .nork.stamp: NORK.INI fib.txt              the stamp: the last run that ended with 0
//   fib.c: .nork.stamp ; +                     a module comes with the stamp
//   src/lexer.c: .nork.stamp ; +
//   fib.txt:                                   a deleted document does not stop make
//   ifneq ($(words $(wildcard $(NORK_MODULES))),$(words $(NORK_MODULES)))
//   .PHONY: .nork.stamp                        a missing module extracts again
//   endif
//   .DEFAULT_GOAL := $(NORK_DEFAULT_GOAL)      including the rules keeps the goal
//
// The engine carries the stamp's recipe in the including Makefile; it leaves a
// module whose bytes did not change untouched. A module's recipe "+" runs
// nothing, and, marked like a recursive make, it also runs under make -q and
// -n, after which make reads the module's time from the disk: an object is
// rebuilt exactly when its module is newer, and make -q and -n tell the truth.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace nork {

struct MakeRules {
  std::string settings_file;
  std::vector<std::string> documents;
  std::vector<std::string> modules;  // in the order the run wrote them; repeats are dropped
  std::string stamp;
};

// Why make cannot read `name` as a file in a rule ("" when it can): a
// control character, ';', '|', a backslash, a leading '~', or the name of
// one of make's special targets.
std::string WhyMakeCannotRead(std::string_view name);
// The rules above; every name must have passed WhyMakeCannotRead.
std::string MakeRulesText(const MakeRules& rules);

// The time the stamp keeps: `stored`, the run's start as the file system
// keeps it, or a second earlier when an input carries that time or a later
// one (a file system that keeps whole seconds cannot tell whether such an
// input changed before the run read it or after).
timespec StampTime(timespec stored, const std::vector<timespec>& inputs);
// Creates `stamp` when it is missing and gives it the time `start`, moved by
// StampTime against the modification times of `inputs` (those that cannot be
// examined are passed over); 0, or the system's error code.
int TouchStamp(const std::string& stamp, timespec start, const std::vector<std::string>& inputs);

}  // namespace nork
