// The fixture of generation's tests: a temporary current directory (the
// segment store and the modules go there), the terminal captured, and the
// text services and stub tables fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "engine/run_services.h"
#include "engine/scan/stub_tables.h"
#include "engine/text/report.h"
#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "engine/text/string_package.h"
#include "settings/file_access.h"
#include "tests/support/temp_dir.h"

namespace nork::testing {

class GenerateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    SetTerminal(&terminal_);
    REPORT_OPEN = false;
    services_.emplace();
    terminal_.str("");  // the missing message file's notice
  }
  void TearDown() override {
    services_.reset();
    ResetStubTables();
    SetTerminal(nullptr);
    std::filesystem::current_path(old_dir_);
  }

  TempDir dir_;
  std::filesystem::path old_dir_;
  std::ostringstream terminal_;
  std::optional<RunServices> services_;
};

}  // namespace nork::testing
