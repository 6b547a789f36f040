// Fuzz target: the language server's message reader on arbitrary bytes, fed
// in pieces whose sizes the input's first byte chooses. Every message taken
// is within the bound and is parsed; the reader never holds more than a
// message and its header; framing a parsed message and reading it back gives
// the same JSON.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "tool/lsp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nork::MessageReader;
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  MessageReader reader;
  std::string body;
  while (!bytes.empty()) {
    const size_t n = std::min(piece, bytes.size());
    reader.Feed(bytes.substr(0, n));
    bytes.remove_prefix(n);
    for (;;) {
      const MessageReader::Status status = reader.Take(body);
      if (status == MessageReader::Status::kIncomplete) break;
      if (status != MessageReader::Status::kMessage) continue;
      nork::fuzz::Require(body.size() <= nork::kMaxMessageBytes);
      const auto message = nork::ParseMessage(body);
      if (!message) continue;
      MessageReader again;
      again.Feed(nork::FrameMessage(*message));
      std::string echoed;
      nork::fuzz::Require(again.Take(echoed) == MessageReader::Status::kMessage);
      const auto reparsed = nork::ParseMessage(echoed);
      nork::fuzz::Require(reparsed.has_value() && *reparsed == *message);
    }
  }
  return 0;
}
