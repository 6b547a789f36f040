// A fixture for the analysis tests: a fresh run of the text services and the
// diagnostics in a temporary current directory, and helpers that build stubs
// and slots by hand as the stub builder would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/diag/diagnostics.h"
#include "engine/run_services.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {

class AnalysisTest : public ::testing::Test {
 protected:
  static constexpr int kDocumentLines = 400;

  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    dir_.Write("NORK_MSG.DAT",
               "01ANALYSE (4.1): several fillers%\n"
               "02ORDER_TWINS (1.5): no plain twin%\n");
    std::string document;
    for (int i = 1; i <= kDocumentLines; ++i) document += "line\n";
    dir_.Write("doc", document);
    SetTerminal(&terminal_);
    StartRun();
  }

  void TearDown() override {
    CloseReport();
    services_.reset();
    SetTerminal(nullptr);
    std::filesystem::current_path(old_dir_);
  }

  // Starts the services afresh; the lines of "doc" get the ids 1 to 400.
  void StartRun() {
    services_.reset();
    setenv("NORK_DIR", dir_.path().c_str(), 1);
    services_.emplace();
    unsetenv("NORK_DIR");
    const FILE_SPEC doc = MakeFileSpec("doc");
    FT_OPEN_SOURCE(doc);
    LINE_RECORD line{};
    while (!FT_END_OF_SOURCE()) FT_GET_LN(line);
    FT_CLOSE_SOURCE();
    list_ = STUB_LIST{nullptr, nullptr};
    next_line_id_ = 1;
    labels_.clear();
    terminal_.str("");
  }

  SP_STRING Str(std::string_view text) {
    SP_STRING s;
    SP_INIT_STR(s);
    for (char c : text) SP_ADD_CHAR(c, s);
    return s;
  }

  // One stored line with the given text, on the next line of "doc".
  ST_SEGMENT Segment(std::string_view text) {
    LINE_RECORD line{};
    line.text = MakeText(text);
    line.length = static_cast<int16_t>(text.size());
    line.line_id = next_line_id_++;
    ST_SEGMENT segment;
    ST_INIT_SEG(segment);
    ST_PUT_SEG(line, segment);
    labels_[segment.first] = std::string(text);
    return segment;
  }

  // A stub named `name`; its command line reads `command`, or (*** name ***).
  STUB* AddStub(std::string_view name, std::string_view command = {}) {
    STUB* stub = NewStub();
    stub->name = Str(name);
    stub->command = Segment(command.empty() ? "(*** " + std::string(name) + " ***)" : command);
    if (list_.first == nullptr) {
      list_.first = stub;
    } else {
      list_.last->next = stub;
    }
    list_.last = stub;
    return stub;
  }

  STUB* AddMainStub(std::string_view name, std::string_view command = {}) {
    STUB* stub = AddStub(name, command);
    stub->options.FILE_NAME = Str("out.txt");
    return stub;
  }

  // A slot named `name` at the end of the stub's slot list.
  SLOT* AddSlot(STUB* stub, std::string_view name, std::string_view command = {}) {
    SLOT* slot = NewSlot();
    slot->name = Str(name);
    slot->command = Segment(command.empty() ? "(*** " + std::string(name) + " ***)" : command);
    SLOT** tail = &stub->slots;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = slot;
    return slot;
  }

  // The text of the command line that a stub or slot was built with.
  std::string Label(const STUB* stub) const { return labels_.at(stub->command.first); }

  std::string TakeTerminal() {
    std::string text = terminal_.str();
    terminal_.str("");
    return text;
  }

  // The diagnostics report of the run so far.
  std::string Diagnostics() {
    TakeTerminal();
    DIAGNOST_EXIT();
    return TakeTerminal();
  }

  void OpenReport() {
    bool ok = false;
    int16_t code = 0;
    Text132 message = BlankText();
    OPEN_FILE(REPORT_TEXT, MakeFileSpec("NORK.RPT"), ok, code, message);
    ASSERT_TRUE(ok);
    REPORT_OPEN = true;
  }

  std::string CloseReport() {
    if (!REPORT_OPEN) return {};
    int16_t code = 0;
    CLOSE_FILE(REPORT_TEXT, code);
    REPORT_OPEN = false;
    return dir_.Read("NORK.RPT");
  }

  TempDir dir_;
  std::filesystem::path old_dir_;
  std::ostringstream terminal_;
  std::optional<RunServices> services_;
  STUB_LIST list_{nullptr, nullptr};
  int32_t next_line_id_ = 1;
  std::map<int16_t, std::string> labels_;
};

}  // namespace nork::testing
