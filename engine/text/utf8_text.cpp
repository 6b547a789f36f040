/*
 * Splits text into UTF-8 characters with one validator, on which the conversion and both column
 * counts rely. Each of them steps by the length it returns, or by a single byte when it returns 0,
 * so malformed input still moves forward and all three agree on where characters begin.
 */
#include "engine/text/utf8_text.h"

namespace nork {

// Needs `at` below the text's size, because the lead byte is read before any length check.
size_t Utf8CharacterLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;  // the bounds of the second byte
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // no overlong form
    if (lead == 0xed) high = 0x9f;  // no surrogate
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // no overlong form
    if (lead == 0xf4) high = 0x8f;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // Comes before the later bytes are read, which may lie past the end.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
  }
  return length;
}

std::string Utf8Text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = Utf8CharacterLength(text, at);
    if (length > 0) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      const auto byte = static_cast<unsigned char>(text[at++]);
      // Only bytes from 0x80 up get here. For 0xe9 the top two bits give 0xc3 and the low six give
      // 0xa9.
      out += static_cast<char>(0xc0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return out;
}

size_t Utf16Units(std::string_view text, size_t bytes) {
  size_t units = 0;
  for (size_t at = 0; at < text.size() && at < bytes;) {
    const size_t length = Utf8CharacterLength(text, at);
    units += length == 4 ? 2 : 1;
    at += length > 0 ? length : 1;
  }
  return units;
}

size_t BytesOfUtf16Units(std::string_view text, size_t units) {
  size_t at = 0;
  // The count may pass `units` by one: asking for 1 unit of a four-byte character counts 2 and
  // returns 4.
  for (size_t counted = 0; at < text.size() && counted < units;) {
    const size_t length = Utf8CharacterLength(text, at);
    counted += length == 4 ? 2 : 1;
    at += length > 0 ? length : 1;
  }
  return at;
}

}  // namespace nork
