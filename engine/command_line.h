// The engine's command line: NORK_2 [OPTION...]. Without options the engine
// reads NORK.INI of the current directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nork {

struct EngineOptions {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  std::string settings_file = "NORK.INI";
  bool strict = false;    // findings that need the author end a completed run with 1
  bool quiet = false;     // the terminal shows findings and failures only
  std::string deps_file;  // make rules after a run that ends with 0; "" for none
  std::string stamp_file = ".nork.stamp";  // the stamp those rules name and the run touches
  bool locations = false;                  // FILE:LINE: lines for editors on standard error
  bool map = false;              // the source map NORK_MAP.JSON after a run that wrote modules
  bool force = false;            // with map: replace modules edited since the last run too
  bool line_directives = false;  // every C-family module gets line directives
  bool absolute_paths = false;   // line directives name documents by absolute path
  bool keep_tabs = false;        // every module keeps its lines' leading whitespace
};

// The exit statuses of NORK_2.
inline constexpr int kStatusCompleted = 0;
inline constexpr int kStatusFindings = 1;  // --strict only
inline constexpr int kStatusFailed = 2;    // a stop, an unreadable input, or a usage error

// The options of args (without the program's name); nullopt after a usage
// error, whose line is put into `error`.
std::optional<EngineOptions> ParseCommandLine(const std::vector<std::string>& args,
                                              std::string& error);
// The usage lines, and the whole help text with options and exit statuses.
std::string UsageText();
std::string HelpText();

}  // namespace nork
