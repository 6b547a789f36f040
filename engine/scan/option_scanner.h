// Option scanning: reads the options of one complete command back from the
// segment store into an OPTIONS record, drops the options that the kind of
// command may not carry, keeps a stub to one special role, and records a
// diagnostic for every fault.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scan/options.h"
#include "engine/text/segment_store.h"
#include "settings/settings.h"

namespace nork {

inline constexpr int kKeywordWidth = 15;
using KEYWORD = std::array<char, kKeywordWidth>;  // blank-padded

// Whose options are scanned; the stub builder passes its state.
inline constexpr int16_t kStubOptions = 0;
inline constexpr int16_t kSlotHeaderOptions = 1;  // a slot not yet followed by code
inline constexpr int16_t kSlotCodeOptions = 2;    // a slot followed by code
inline constexpr int16_t kEndOptions = 3;         // the end record of a stub

// Sets up the keyword table, the word characters and the language names.
void SCAN_OPTIONS_INIT();

// options becomes the default record, then what command's lines give.
void SCAN_OPTIONS(OPTIONS& options, ST_SEGMENT command, const SETTINGS& settings, int16_t kind);

// result 0: exactly one keyword begins with word, which becomes that keyword;
// -1: several do; 1: none does (a word of 15 characters matches nothing).
void LOOKUP_KEYWORD(KEYWORD& word, int16_t& result);

}  // namespace nork
