#include "tool/lsp_message.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace nork {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthField = "content-length:";

bool StartsWithFolded(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower_prefix[i]) return false;
  }
  return true;
}

// The value of the Content-Length field of a header; nullopt when the
// header has none, or one that is not a plain decimal number.
std::optional<size_t> ContentLength(std::string_view header) {
  std::optional<size_t> length;
  while (!header.empty()) {
    const size_t end = std::min(header.find("\r\n"), header.size());
    std::string_view line = header.substr(0, end);
    header.remove_prefix(std::min(end + 2, header.size()));
    if (!StartsWithFolded(line, kLengthField)) continue;
    line.remove_prefix(kLengthField.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    size_t value = 0;
    const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (line.empty() || error != std::errc() || stop != line.data() + line.size()) {
      return std::nullopt;
    }
    length = value;
  }
  return length;
}

// Where a header's Content-Length field begins in `bytes`, case folded; npos
// when it does not stand there.
size_t FindLengthField(std::string_view bytes) {
  constexpr std::string_view kName = kLengthField.substr(0, kLengthField.size() - 1);
  for (size_t at = 0; at + kName.size() <= bytes.size(); ++at) {
    if (StartsWithFolded(bytes.substr(at), kName)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

void MessageReader::Feed(std::string_view bytes) {
  if (skip_ > 0) {
    const size_t passed = std::min(skip_, bytes.size());
    skip_ -= passed;
    bytes.remove_prefix(passed);
  }
  buffer_.append(bytes);
}

MessageReader::Status MessageReader::Take(std::string& body) {
  if (skip_ > 0) return Status::kIncomplete;
  if (lost_) {
    // After a header without a length nobody knows where its body ends: the
    // bytes up to the next Content-Length field are passed over.
    const size_t next = FindLengthField(buffer_);
    if (next == std::string::npos) {
      const size_t keep = std::min(buffer_.size(), kLengthField.size());
      buffer_.erase(0, buffer_.size() - keep);
      return Status::kIncomplete;
    }
    buffer_.erase(0, next);
    lost_ = false;
  }
  const size_t header_end = buffer_.find(kHeaderEnd);
  if (header_end == std::string::npos) {
    if (buffer_.size() <= kMaxHeaderBytes) return Status::kIncomplete;
    // No header ends within the bound: the bytes are dropped, but a header
    // end that straddles the cut is kept.
    buffer_.erase(0, buffer_.size() - (kHeaderEnd.size() - 1));
    lost_ = true;
    return Status::kBadHeader;
  }
  const size_t body_start = header_end + kHeaderEnd.size();
  const std::optional<size_t> length =
      header_end <= kMaxHeaderBytes ? ContentLength(std::string_view(buffer_).substr(0, header_end))
                                    : std::nullopt;
  if (!length) {
    buffer_.erase(0, body_start);
    lost_ = true;
    return Status::kBadHeader;
  }
  if (*length > kMaxMessageBytes) {
    const size_t here = buffer_.size() - body_start;
    if (here >= *length) {
      buffer_.erase(0, body_start + *length);
    } else {
      skip_ = *length - here;
      buffer_.clear();
    }
    return Status::kTooLarge;
  }
  if (buffer_.size() - body_start < *length) return Status::kIncomplete;
  body.assign(buffer_, body_start, *length);
  buffer_.erase(0, body_start + *length);
  return Status::kMessage;
}

std::optional<nlohmann::json> ParseMessage(std::string_view body) {
  nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
  if (message.is_discarded()) return std::nullopt;
  return message;
}

std::string FrameMessage(const nlohmann::json& message) {
  const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
}

}  // namespace nork
