/*
 * Gives the programs one route for opening files, checked writing and terminal lines. Both
 * OPEN_FILE overloads go through OpenFile, which turns a failed open into a flag, a 16-bit code
 * and a message. A failed write leads to StopDiskFull, which puts its line on the terminal and
 * leaves through STOP_RUN by throwing. g_terminal is shared state that decides whether lines go to
 * a stream or to standard output.
 */
#include "settings/file_access.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <type_traits>

namespace nork {
namespace {

// Not owned: the stream has to be unset with SetTerminal(nullptr) before it is destroyed.
std::ostream* g_terminal = nullptr;  // a test's stream, or nullptr

// Standard output, opened at its first line.
TextWriter& StandardOutput() {
  static TextWriter out;
  if (!out.IsOpen()) out.OpenDescriptorWrite(STDOUT_FILENO, "standard output");
  return out;
}

// Caps the error instead of letting it wrap: 40000 gives 32767, so a large error cannot turn into
// 0, which means success.
int16_t ToCode(int error) {
  return static_cast<int16_t>(std::min(error, 32767));
}

// OPEN_FILE for a reader or a writer; `failure` starts the message.
template <class File>
void OpenFile(File& f, const FILE_SPEC& name, std::string_view failure, bool& ok, int16_t& code,
              Text132& message) {
  ok = true;
  std::string text;
  if (name.length <= 0) {
    ok = false;
    text = "NO FILE SPECIFIED";
  } else {
    const std::string file_name(TextOf(name));
    if constexpr (std::is_same_v<File, TextWriter>) {
      code = ToCode(f.OpenWrite(file_name));
    } else {
      code = ToCode(f.OpenRead(file_name));
    }
    if (code != 0) {
      ok = false;
      text = std::string(failure) + file_name;
    }
  }
  if (!ok) message = MakeText(text);
}

}  // namespace

void StopDiskFull() {
  TerminalLine(kDiskFullLine);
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

void OPEN_FILE(TextReader& f, const FILE_SPEC& name, bool& ok, int16_t& code, Text132& message) {
  OpenFile(f, name, "FILE NOT FOUND: ", ok, code, message);
}

void OPEN_FILE(TextWriter& f, const FILE_SPEC& name, bool& ok, int16_t& code, Text132& message) {
  OpenFile(f, name, "CANNOT CREATE FILE ", ok, code, message);
}

void CLOSE_FILE(TextReader& f, int16_t& code) {
  code = ToCode(f.Close());
}

void CLOSE_FILE(TextWriter& f, int16_t& code) {
  code = ToCode(f.Close());
}

void WRITE_LINE(TextWriter& f, const Text132& text, int16_t length, int16_t indent) {
  WRITE_LINE(f, TextOf(text, length), indent);
}

void WRITE_LINE(TextWriter& f, std::string_view text, int16_t indent) {
  // A negative indent counts as 0; cast directly, -1 would become a huge number of blanks.
  const size_t blanks = indent > 0 ? static_cast<size_t>(indent) : 0;
  if (!f.WriteLine(blanks, text)) StopDiskFull();
}

void WRITE_FIELD(TextWriter& f, const Text132& text, int16_t n) {
  if (!f.Write(TextOf(text, n))) StopDiskFull();
}

void STOP_RUN() {
  // Flushed before the throw, so that lines still in the buffer, such as the disk-full line, are
  // written before the stack unwinds.
  FlushTerminal();
  throw StopRun{};
}

}  // namespace nork
