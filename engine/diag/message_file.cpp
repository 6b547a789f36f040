#include "engine/diag/message_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/file_io.h"
#include "platform/program_path.h"

namespace nork {
namespace {

constexpr int kSkippedLead = 2;

void BlankRecord(MESSAGE_RECORD& record) {
  record.text = BlankText();
  record.tag = MakeTag("");
  record.count = 1;
}

// The tag: the characters up to the first colon of the line. False when the
// line holds no colon (the line end is not consumed).
bool ReadTag(TextReader& file, LocationTag& tag) {
  std::string collected;
  while (!file.AtLineEnd()) {
    const int c = file.Get();
    if (c == ':') {
      tag = MakeTag(collected);
      return true;
    }
    if (collected.size() < static_cast<size_t>(kTagWidth)) collected += static_cast<char>(c);
  }
  return false;
}

// The text: every character up to the next '%', line ends dropped; the
// characters past 131 are read and lost.
void ReadText(TextReader& file, MESSAGE_RECORD& record) {
  for (int c = file.Get(); c != TextReader::kEndOfFile && c != '%'; c = file.Get()) {
    if (c == '\r' || c == '\n') continue;
    if (record.count <= kMessageTextWidth) {
      record.text[static_cast<size_t>(record.count - 1)] = static_cast<char>(c);
      ++record.count;
    }
  }
}

// One record from the start of a line to the start of the next. False when
// the line is not a record.
bool ReadRecord(TextReader& file, MESSAGE_RECORD& record) {
  BlankRecord(record);
  for (int i = 0; i < kSkippedLead && !file.AtLineEnd(); ++i) file.Get();
  if (!ReadTag(file, record.tag)) {
    file.SkipLine();
    return false;
  }
  if (!file.AtLineEnd()) file.Get();
  ReadText(file, record);
  file.SkipLine();
  return true;
}

}  // namespace

LocationTag MakeTag(std::string_view tag) {
  LocationTag result;
  result.fill(' ');
  std::copy_n(tag.begin(), std::min(tag.size(), result.size()), result.begin());
  return result;
}

void ReadMessageFile(TextReader& file, MessageTable& table) {
  for (MESSAGE_RECORD& record : table.records) BlankRecord(record);
  table.loaded = 0;
  while (table.loaded < kMessageRecords && !file.AtEnd()) {
    if (ReadRecord(file, table.records[static_cast<size_t>(table.loaded)])) ++table.loaded;
  }
}

const MESSAGE_RECORD* FindMessage(const MessageTable& table, const LocationTag& tag) {
  for (int k = table.loaded - 1; k >= 0; --k) {
    const MESSAGE_RECORD& record = table.records[static_cast<size_t>(k)];
    if (record.tag == tag) return &record;
  }
  return nullptr;
}

namespace {

// Without NORK_DIR: beside the program, then in the installed data directory
// relative to it, then the root directory.
std::string DefaultDirectory() {
  const std::string program_dir = platform::ProgramDirectory();
  if (!program_dir.empty()) {
    for (const std::string& dir : {program_dir, program_dir + "/../share/nork"}) {
      if (platform::Files().Access((dir + "/NORK_MSG.DAT").c_str(), R_OK) == 0) return dir;
    }
  }
  return "";
}

}  // namespace

bool MessageFileName(FILE_SPEC& spec) {
  const char* dir = std::getenv("NORK_DIR");
  std::string name = dir == nullptr ? DefaultDirectory() : dir;
  name += "/NORK_MSG.DAT";
  if (name.size() > static_cast<size_t>(kFieldWidth)) return false;
  spec = MakeFileSpec(name);
  return true;
}

}  // namespace nork
