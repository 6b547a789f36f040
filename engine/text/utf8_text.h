// Texts for readers that take UTF-8 only (JSON, XML, DOT): the documents'
// names may hold bytes of another encoding, such as Latin-1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nork {

// The length of the well-formed UTF-8 character that begins at `at` (1 to 4),
// or 0 when the byte there begins none: a byte of another encoding, a stray
// continuation byte, an overlong form, a surrogate or a code beyond U+10FFFF.
size_t Utf8CharacterLength(std::string_view text, size_t at);

// The text as UTF-8: its well-formed characters as they are, every other byte
// as the character of its Latin-1 reading.
std::string Utf8Text(std::string_view text);

// The UTF-16 code units of the text's first `bytes` bytes (a character beyond
// U+FFFF takes two, a byte of another encoding one), and the reverse: the
// bytes of the text's first `units` code units (the whole text when it is
// shorter; a character is never split).
size_t Utf16Units(std::string_view text, size_t bytes);
size_t BytesOfUtf16Units(std::string_view text, size_t units);

}  // namespace nork
