// Texts for readers that take UTF-8 only (JSON, XML, DOT): the documents'
// names may hold bytes of another encoding, such as Latin-1.
#pragma once

#include <cstddef>
#include <string_view>

namespace nork {

// The length of the well-formed UTF-8 character that begins at `at` (1 to 4),
// or 0 when the byte there begins none: a byte of another encoding, a stray
// continuation byte, an overlong form, a surrogate or a code beyond U+10FFFF.
size_t Utf8CharacterLength(std::string_view text, size_t at);

}  // namespace nork
