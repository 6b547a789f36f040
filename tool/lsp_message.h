// The messages of the language server protocol on a byte stream: each is a
// header ("Content-Length: N", other fields passed over, lines ended by CR
// LF) and a blank line, then N bytes of JSON. The reader takes messages off
// the bytes fed to it and never holds more than one message's bytes; a
// message longer than kMaxMessageBytes is passed over unread. The writer
// frames JSON the same way.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace nork {

// The largest message body taken: a document of some 60 MB of text in JSON.
inline constexpr size_t kMaxMessageBytes = size_t{64} << 20;
// The largest header taken (a header is a few dozen bytes).
inline constexpr size_t kMaxHeaderBytes = 8 * 1024;

class MessageReader {
 public:
  enum class Status {
    kIncomplete,  // more bytes are needed
    kMessage,     // body holds the next message's JSON text
    kBadHeader,   // a header without a valid Content-Length; it was dropped, and
                  // the bytes up to the next Content-Length field will be
    kTooLarge,    // the body is longer than kMaxMessageBytes; it is passed over
  };
  void Feed(std::string_view bytes);
  Status Take(std::string& body);
  // Bytes fed and not yet taken (a message may be waiting).
  bool Pending() const { return !buffer_.empty(); }

 private:
  std::string buffer_;
  size_t skip_ = 0;    // bytes of a message too large still to pass over
  bool lost_ = false;  // after a bad header: looking for the next one
};

// The JSON of a message body; nullopt when it is no JSON text or not valid
// UTF-8.
std::optional<nlohmann::json> ParseMessage(std::string_view body);

// "Content-Length: N\r\n\r\n" and the JSON text; bytes of strings that are
// not UTF-8 are replaced.
std::string FrameMessage(const nlohmann::json& message);

}  // namespace nork
