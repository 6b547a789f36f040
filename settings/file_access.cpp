#include "settings/file_access.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace nork {
namespace {

std::ostream* g_terminal = nullptr;

int16_t ToCode(int error) {
  return static_cast<int16_t>(std::min(error, 32767));
}

}  // namespace

void StopDiskFull() {
  TerminalLine(kDiskFullLine);
  STOP_RUN();
}

std::ostream& Terminal() {
  return g_terminal ? *g_terminal : std::cout;
}

void SetTerminal(std::ostream* out) {
  g_terminal = out;
}

void TerminalLine(std::string_view text) {
  std::ostream& out = Terminal();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.put('\n');
}

void OPEN_FILE(TextFile& f, const FILE_SPEC& name, bool for_writing, bool& ok, int16_t& code,
               Text132& message) {
  ok = true;
  std::string text;
  if (name.length <= 0) {
    ok = false;
    text = "NO FILE SPECIFIED";
  } else {
    const std::string file_name(TextOf(name));
    int error;
    if (for_writing) {
      text = "CANNOT CREATE FILE ";
      error = f.OpenWrite(file_name);
    } else {
      text = "FILE NOT FOUND: ";
      error = f.OpenRead(file_name);
    }
    code = ToCode(error);
    if (code != 0) {
      ok = false;
      text += file_name;
    }
  }
  if (!ok) message = MakeText(text);
}

void CLOSE_FILE(TextFile& f, int16_t& code) {
  code = ToCode(f.Close());
}

void WRITE_LINE(TextFile& f, const Text132& text, int16_t length, int16_t indent) {
  const size_t blanks = indent > 0 ? static_cast<size_t>(indent) : 0;
  if (!f.WriteLine(blanks, TextOf(text, length))) StopDiskFull();
}

void WRITE_FIELD(TextFile& f, const Text132& text, int16_t n) {
  if (!f.Write(TextOf(text, n))) StopDiskFull();
}

void STOP_RUN() {
  Terminal().flush();
  throw StopRun{};
}

}  // namespace nork
