#include "settings/file_access.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>

namespace nork {
namespace {

std::ostream* g_terminal = nullptr;  // a test's stream, or nullptr

// Standard output, opened at its first line.
TextFile& StandardOutput() {
  static TextFile out;
  if (!out.IsOpen()) out.OpenDescriptorWrite(STDOUT_FILENO, "standard output");
  return out;
}

int16_t ToCode(int error) {
  return static_cast<int16_t>(std::min(error, 32767));
}

}  // namespace

void StopDiskFull() {
  TerminalLine(kDiskFullLine);
  STOP_RUN();
}

void StopWriteFailed(const TextFile& f) {
  if (f.WriteError() != EAGAIN) StopDiskFull();
  TerminalLine(kOriginalChangedLine);
  STOP_RUN();
}

void SetTerminal(std::ostream* out) {
  g_terminal = out;
}

void TerminalLine(std::string_view text) {
  if (g_terminal == nullptr) {
    StandardOutput().WriteLine(0, text);  // a failure shows in FlushTerminal
    return;
  }
  g_terminal->write(text.data(), static_cast<std::streamsize>(text.size()));
  g_terminal->put('\n');
}

bool FlushTerminal() {
  if (g_terminal != nullptr) return static_cast<bool>(g_terminal->flush());
  return StandardOutput().Flush();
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
  WRITE_LINE(f, TextOf(text, length), indent);
}

void WRITE_LINE(TextFile& f, std::string_view text, int16_t indent) {
  const size_t blanks = indent > 0 ? static_cast<size_t>(indent) : 0;
  if (!f.WriteLine(blanks, text)) StopWriteFailed(f);
}

void WRITE_FIELD(TextFile& f, const Text132& text, int16_t n) {
  if (!f.Write(TextOf(text, n))) StopWriteFailed(f);
}

void STOP_RUN() {
  FlushTerminal();
  throw StopRun{};
}

}  // namespace nork
