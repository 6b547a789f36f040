// Test support for the scanner: a run's services in a temporary current
// directory, a message file whose texts echo their tag and argument, and
// readable forms of the diagnostics and of the stub and slot tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/diag/diagnostic_tags.h"
#include "engine/diag/diagnostics.h"
#include "engine/run_services.h"
#include "engine/scan/line_recognizer.h"
#include "engine/scan/option_scanner.h"
#include "engine/scan/source_scanner.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/file_access.h"
#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {

// One printed diagnostic: "Warning SCAN_LINE (3a)|argument", and where it
// points: "line 3" or "lines 2-4".
struct PrintedDiagnostic {
  std::string what;
  std::string where;
  bool operator==(const PrintedDiagnostic&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const PrintedDiagnostic& d) {
    return out << d.what << " @ " << d.where;
  }
};

inline std::string SpText(SP_STRING s) {
  TEXT_LINE line;
  SP_EXTR_STR(s, line);
  return std::string(TextOf(line));
}

// "QUICK LINENUMBER INDENT=ON FILE=a.pas", or "" for the default record.
inline std::string DescribeOptions(const OPTIONS& o) {
  std::string out;
  auto add = [&out](std::string_view item) {
    if (!out.empty()) out += ' ';
    out += item;
  };
  const std::pair<bool, const char*> flags[] = {
      {o.QUICK_FLAG, "QUICK"},          {o.MULTIPLE_FLAG, "MULTIPLE"},
      {o.OPTIONAL_FLAG, "OPTIONAL"},    {o.OVERRULE_FLAG, "OVERRULE"},
      {o.LEADER_FLAG, "LEADER"},        {o.TRAILER_FLAG, "TRAILER"},
      {o.SEPARATOR_FLAG, "SEPARATOR"},  {o.DEFAULT_FLAG, "DEFAULT"},
      {o.LINENUMBER_FLAG, "LINENUMBER"}};
  for (const auto& [set, name] : flags) {
    if (set) add(name);
  }
  if (!SP_EMPTY_STR(o.INDENT_VALUE)) add("INDENT=" + SpText(o.INDENT_VALUE));
  if (!SP_EMPTY_STR(o.FILE_NAME)) add("FILE=" + SpText(o.FILE_NAME));
  if (!SP_EMPTY_STR(o.COMMENT_VALUE)) add("COMMENT=" + SpText(o.COMMENT_VALUE));
  return out;
}

// "-" for the empty segment, "3" for one line, "3-5" for a range, and
// "3-6(3)" for a range of which a line was left out.
inline std::string DescribeSegment(ST_SEGMENT seg) {
  if (ST_EMPTY_SEG(seg)) return "-";
  int32_t first = 0;
  int32_t last = 0;
  ST_GET_LINE_RANGE(seg, first, last);
  if (first == last) return std::to_string(first);
  std::string out = std::to_string(first) + "-" + std::to_string(last);
  const int lines = ST_NUMBER_OF_LINES(seg);
  if (lines != last - first + 1) out += "(" + std::to_string(lines) + ")";
  return out;
}

// One line per stub and per slot record:
//   stub NAME cmd=1 [options]
//    slot NAME cmd=3 code=4-6 [options]
inline std::string DescribeStubs(const STUB_LIST& list) {
  std::string out;
  for (const STUB* stub = list.first; stub != nullptr; stub = stub->next) {
    out += "stub " + SpText(stub->name) + " cmd=" + DescribeSegment(stub->command);
    if (const std::string o = DescribeOptions(stub->options); !o.empty()) out += " [" + o + "]";
    out += "\n";
    for (const SLOT* slot = stub->slots; slot != nullptr; slot = slot->next) {
      out += " slot " + SpText(slot->name) + " cmd=" + DescribeSegment(slot->command) +
             " code=" + DescribeSegment(slot->code);
      if (const std::string o = DescribeOptions(slot->options); !o.empty()) out += " [" + o + "]";
      out += "\n";
    }
  }
  return out;
}

// The services of one engine run, started in a fresh temporary directory
// that is the current directory while the test runs.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::string messages;
    for (std::string_view tag : tags::kAll) {
      const std::string name(tag);
      messages += "00" + name + ": " + name + "|@|%\n";
    }
    dir_.Write("NORK_MSG.DAT", messages);
    setenv("NORK_DIR", dir_.path().c_str(), 1);
    settings_ = DefaultSettings();
    services_.emplace();
  }

  // A fresh run in the same directory.
  void Restart() {
    services_.reset();
    services_.emplace();
  }

  void TearDown() override {
    SetTerminal(nullptr);
    services_.reset();
    std::filesystem::current_path(old_cwd_);
  }

  // The brackets /*@ and @*/, command character @, END string "End" and
  // option marker $.
  void UseSlashSyntax() {
    settings_.LEFT_COMMENT = MakeTextLine("/*@");
    settings_.RIGHT_COMMENT = MakeTextLine("@*/");
    settings_.COMMAND_CHAR = '@';
    settings_.END_STRING = MakeTextLine("End");
    settings_.OPTION_MARKER = '$';
    ASSERT_TRUE(SYNTAX_OK(settings_.LEFT_COMMENT, settings_.RIGHT_COMMENT, settings_.END_STRING,
                          settings_.COMMAND_CHAR, settings_.OPTION_MARKER));
  }

  // Writes name and opens it as the next source file.
  void OpenSource(const std::string& text, const std::string& name = "doc.txt") {
    dir_.Write(name, text);
    ASSERT_EQ(FT_OPEN_SOURCE(MakeFileSpec(name)), 0);
  }

  LINE_RECORD ReadLine() {
    LINE_RECORD line{};
    FT_GET_LN(line);
    return line;
  }

  // The diagnostics as DIAGNOST_EXIT prints them, in its order.
  std::vector<PrintedDiagnostic> Diagnostics() {
    std::ostringstream out;
    SetTerminal(&out);
    DIAGNOST_EXIT();
    SetTerminal(nullptr);
    return ParseDiagnostics(out.str());
  }

  static std::vector<PrintedDiagnostic> ParseDiagnostics(const std::string& report) {
    static const std::regex line_place(R"(^(Warning|Error) +in line +(\d+) of file :.*)");
    static const std::regex segment_place(
        R"(^(Warning|Error) +between the lines +(\d+) and +(\d+) of file: .*)");
    static const std::regex message(R"(^(.*)\|(.*)\| $)");
    std::vector<PrintedDiagnostic> found;
    std::istringstream in(report);
    std::string line;
    std::string kind;
    std::string where;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_match(line, m, line_place)) {
        kind = m[1];
        where = "line " + std::string(m[2]);
      } else if (std::regex_match(line, m, segment_place)) {
        kind = m[1];
        where = m[2] == m[3] ? "line " + std::string(m[2])
                             : "lines " + std::string(m[2]) + "-" + std::string(m[3]);
      } else if (std::regex_match(line, m, message)) {
        found.push_back({kind + " " + std::string(m[1]) + "|" + std::string(m[2]), where});
      }
    }
    return found;
  }

  TempDir dir_;
  std::filesystem::path old_cwd_;
  std::optional<RunServices> services_;

  // Scans the files of the given names into a fresh list_; returns what was
  // reported on the terminal.
  std::string Scan(const std::vector<std::string>& names) {
    settings_.INPUT_COUNT = static_cast<int16_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) settings_.INPUT_FILES[i] = MakeFileSpec(names[i]);
    list_ = STUB_LIST{nullptr, nullptr};
    std::ostringstream out;
    SetTerminal(&out);
    SCAN_FILES(list_, settings_);
    SetTerminal(nullptr);
    return out.str();
  }

  SETTINGS settings_{};
  STUB_LIST list_{nullptr, nullptr};
};

}  // namespace nork::testing
