// The option keywords of command lines, one row each: the name the scanner
// matches abbreviations against (the row order decides which keyword a
// prefix selects), the OPTIONS field the keyword sets, the records that may
// carry it, the place it takes when options are written back as text, and a
// line of help. The scanner, the writer of options and the tools all read
// this table; the code that acts on a keyword reads the OPTIONS field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scan/options.h"

namespace nork {

// The records a keyword may stand on; elsewhere the scan drops it.
enum class OptionPlace : uint8_t { kStub, kSlot, kStubAndSlot };

// How a keyword's value is read and written back.
enum class OptionValue : uint8_t {
  kFlag,   // no value
  kWord,   // ON or OFF..., upper-cased
  kQuoted  // a name in double quotes, case kept
};

struct OptionKeyword {
  std::string_view name;
  OptionValue value;
  bool OPTIONS::*flag;        // set by a flag keyword, else nullptr
  SP_STRING OPTIONS::*field;  // filled by a valued keyword, else nullptr
  OptionPlace place;
  int written;  // position among the keywords when options are written back
  std::string_view help;
};

inline constexpr std::array<OptionKeyword, 12> kOptionKeywords = {{
    {"QUICK", OptionValue::kFlag, &OPTIONS::QUICK_FLAG, nullptr, OptionPlace::kStub, 1,
     "the stub also ends at a blank line; no END line needed"},
    {"MULTIPLE", OptionValue::kFlag, &OPTIONS::MULTIPLE_FLAG, nullptr, OptionPlace::kSlot, 2,
     "the slot takes several stubs"},
    {"OPTIONAL", OptionValue::kFlag, &OPTIONS::OPTIONAL_FLAG, nullptr, OptionPlace::kSlot, 3,
     "the slot may stay empty"},
    {"FILE", OptionValue::kQuoted, nullptr, &OPTIONS::FILE_NAME, OptionPlace::kStub, 0,
     "FILE \"name\": a main stub, written as the module file name"},
    {"INDENT", OptionValue::kWord, nullptr, &OPTIONS::INDENT_VALUE, OptionPlace::kStubAndSlot, 10,
     "INDENT ON|OFF: lines move to the slot's column, or keep their own"},
    {"COMMENT", OptionValue::kWord, nullptr, &OPTIONS::COMMENT_VALUE, OptionPlace::kStubAndSlot, 11,
     "COMMENT ON|OFF: command lines are copied into the module, or left out"},
    {"OVERRULE", OptionValue::kFlag, &OPTIONS::OVERRULE_FLAG, nullptr, OptionPlace::kStub, 4,
     "accepted and recorded; nothing acts on it"},
    {"LEADER", OptionValue::kFlag, &OPTIONS::LEADER_FLAG, nullptr, OptionPlace::kStub, 5,
     "this twin goes first"},
    {"TRAILER", OptionValue::kFlag, &OPTIONS::TRAILER_FLAG, nullptr, OptionPlace::kStub, 6,
     "this twin goes last"},
    {"SEPARATOR", OptionValue::kFlag, &OPTIONS::SEPARATOR_FLAG, nullptr, OptionPlace::kStub, 7,
     "this twin is repeated between every two other twins"},
    {"DEFAULT", OptionValue::kFlag, &OPTIONS::DEFAULT_FLAG, nullptr, OptionPlace::kStub, 8,
     "this twin is used only when it has no other twins"},
    {"LINENUMBER", OptionValue::kFlag, &OPTIONS::LINENUMBER_FLAG, nullptr,
     OptionPlace::kStubAndSlot, 9, "every stub of the module is headed by its line and file"},
}};

inline constexpr int kOptionKeywordCount = static_cast<int>(kOptionKeywords.size());

// The row of a keyword named in full, or -1.
constexpr int OptionIndex(std::string_view name) {
  for (int i = 0; i < kOptionKeywordCount; ++i) {
    if (kOptionKeywords[i].name == name) return i;
  }
  return -1;
}

constexpr bool AllowedOn(const OptionKeyword& keyword, bool slot) {
  return keyword.place == OptionPlace::kStubAndSlot ||
         keyword.place == (slot ? OptionPlace::kSlot : OptionPlace::kStub);
}

// The rows in the order options are written back.
inline constexpr std::array<int, kOptionKeywordCount> kOptionWrittenOrder = [] {
  std::array<int, kOptionKeywordCount> order{};
  for (int& i : order) i = -1;
  for (int i = 0; i < kOptionKeywordCount; ++i) order[kOptionKeywords[i].written] = i;
  return order;
}();

static_assert(
    [] {
      for (const int i : kOptionWrittenOrder) {
        if (i < 0) return false;  // two rows share a written place
      }
      for (const OptionKeyword& k : kOptionKeywords) {
        if ((k.value == OptionValue::kFlag) != (k.flag != nullptr)) return false;
        if ((k.flag == nullptr) == (k.field == nullptr)) return false;
      }
      return true;
    }(),
    "every option keyword sets one field and has its own written place");

// Whether the keyword is set on options (a valued keyword: its value is not empty).
inline bool IsOptionSet(const OPTIONS& options, const OptionKeyword& keyword) {
  return keyword.flag != nullptr ? options.*keyword.flag : !SP_EMPTY_STR(options.*keyword.field);
}

// Calls visit(keyword) for every keyword set on options, in written order.
template <typename Visit>
void ForEachSetOption(const OPTIONS& options, Visit&& visit) {
  for (const int i : kOptionWrittenOrder) {
    if (IsOptionSet(options, kOptionKeywords[i])) visit(kOptionKeywords[i]);
  }
}

// "FILE "x" QUICK ... INDENT ON": the options set on a record, as written.
std::string OptionsText(const OPTIONS& options);

}  // namespace nork
