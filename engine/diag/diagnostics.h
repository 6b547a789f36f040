// Diagnostics: problems in the user's documents are recorded under a location
// tag while the run goes on, and printed at its end, sorted into source
// order, with texts from the message file NORK_MSG.DAT.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/text/segment_store.h"
#include "engine/text/source_file_table.h"
#include "settings/text_types.h"

namespace nork {

inline constexpr uint8_t kWarning = 0;
inline constexpr uint8_t kError = 1;
inline constexpr uint8_t kFailure = 2;
inline constexpr int kTagWidth = 25;

void DIAGNOST_INIT();  // loads $NORK_DIR/NORK_MSG.DAT
// tag: the location tag without padding, for example "SCAN_LINE (3a)". A
// non-empty segment takes precedence over line; text replaces each '@'.
void DIAGNOST_ENTRY(uint8_t diagnostic_class, std::string_view tag, const LINE_RECORD& line,
                    ST_SEGMENT segment, const TEXT_LINE& text);
void DIAGNOST_EXIT();

}  // namespace nork
