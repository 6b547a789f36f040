// Opening, closing and checked writing of text files, the terminal, and the
// one way a program stops early. Opening never prints: it hands back a flag,
// the system's result code and a ready-made 132-character message.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "settings/text_reader.h"
#include "settings/text_types.h"
#include "settings/text_writer.h"

namespace nork {

// Raised by STOP_RUN; the program's entry catches it and ends with status 2.
// Deliberately not a std::exception, so that no general handler swallows it.
struct StopRun {};

// The terminal: standard output, written through a buffer, unless a test
// redirects it to a stream.
void SetTerminal(std::ostream* out);  // nullptr restores standard output
// Writes one line (text, then a line end) on the terminal.
void TerminalLine(std::string_view text);
// Writes out what the terminal holds; false when a write to standard output
// has failed in the run.
bool FlushTerminal();

inline constexpr std::string_view kDiskFullLine =
    "Error: disk full. NoRK will stop. Take care of more disk space next time.";
// The disk-full stop: kDiskFullLine on the terminal, then STOP_RUN.
[[noreturn]] void StopDiskFull();
// Messages: "NO FILE SPECIFIED" (code untouched), "FILE NOT FOUND: name",
// "CANNOT CREATE FILE name"; message is left as it was when ok.
// The first for reading, the second for writing.
void OPEN_FILE(TextReader& f, const FILE_SPEC& name, bool& ok, int16_t& code, Text132& message);
void OPEN_FILE(TextWriter& f, const FILE_SPEC& name, bool& ok, int16_t& code, Text132& message);
void CLOSE_FILE(TextReader& f, int16_t& code);
void CLOSE_FILE(TextWriter& f, int16_t& code);
// indent blanks, text 1..length, line end; the disk-full stop when a write failed.
void WRITE_LINE(TextWriter& f, const Text132& text, int16_t length, int16_t indent);
// The same for text that is not in a 132-character field.
void WRITE_LINE(TextWriter& f, std::string_view text, int16_t indent);
// text 1..n without a line end; the disk-full stop when a write failed.
void WRITE_FIELD(TextWriter& f, const Text132& text, int16_t n);
// Ends the program at once (status 0) by raising StopRun.
[[noreturn]] void STOP_RUN();

}  // namespace nork
