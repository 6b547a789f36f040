// The location tags of the engine's diagnostics: the routine and the numbered
// check that found a problem. Each is also the key of its text in the message
// file NORK_MSG.DAT, so these spellings are a file format.
#pragma once

#include <string_view>

namespace nork::tags {

// Command line recognition: a line bracketed on one side only, or a command
// character missing on one inner end.
inline constexpr std::string_view kNoRightBracket = "SCAN_LINE (3a)";
inline constexpr std::string_view kNoLeftBracket = "SCAN_LINE (3b)";
inline constexpr std::string_view kNoLeftCommandChar = "SCAN_LINE (4a)";
inline constexpr std::string_view kNoRightCommandChar = "SCAN_LINE (4b)";

// Option scanning; "first line" checks are on the command line itself,
// "following line" checks on a keyword continued on the next line.
inline constexpr std::string_view kOptionWithoutValue = "SCAN_OPTIONS (3.1.1)";
inline constexpr std::string_view kAmbiguousOption = "SCAN_OPTIONS (3.1.2)a";
inline constexpr std::string_view kUnknownOption = "SCAN_OPTIONS (3.1.2)b";
inline constexpr std::string_view kFileNameUnclosed = "SCAN_OPTIONS (3.1.3)a";
inline constexpr std::string_view kFileNameUnquoted = "SCAN_OPTIONS (3.1.3)b";
inline constexpr std::string_view kBadIndentValue = "SCAN_OPTIONS (3.1.4)";
inline constexpr std::string_view kCommentLanguageName = "SCAN_OPTIONS (3.1.5)a";
inline constexpr std::string_view kBadCommentValue = "SCAN_OPTIONS (3.1.5)b";
inline constexpr std::string_view kFollowingFileNameUnclosed = "SCAN_OPTIONS (3.2.1)a";
inline constexpr std::string_view kFollowingFileNameUnquoted = "SCAN_OPTIONS (3.2.1)b";
inline constexpr std::string_view kFollowingBadIndentValue = "SCAN_OPTIONS (3.2.2)";
inline constexpr std::string_view kFollowingCommentLanguageName = "SCAN_OPTIONS (3.2.3)a";
inline constexpr std::string_view kFollowingBadCommentValue = "SCAN_OPTIONS (3.2.3)b";
inline constexpr std::string_view kWordWithoutMarker = "SCAN_OPTIONS (3.2.4)";
inline constexpr std::string_view kValueMissingAtEnd = "SCAN_OPTIONS (5a)";
inline constexpr std::string_view kStubOptionOnSlot = "SCAN_OPTIONS (5b)";
inline constexpr std::string_view kSlotOptionOnStub = "SCAN_OPTIONS (5c)";
inline constexpr std::string_view kConflictingPlacement = "SCAN_OPTIONS (5d)";

// Stub building and the scanning driver.
inline constexpr std::string_view kBracketedCodeLine = "BUILD_C_S (12)";
inline constexpr std::string_view kStubWithoutEnd = "BUILD_C_S (22)";
inline constexpr std::string_view kEndOutsideStub = "SCAN_FILES (2.2)";
inline constexpr std::string_view kBracketedWithoutCommand = "SCAN_FILES (2.3)";
// A line of a stub longer than 132 characters, read as a command line or
// stored as code.
inline constexpr std::string_view kLongCommandLine = "BUILD_C_S (30)a";
inline constexpr std::string_view kLongCodeLine = "BUILD_C_S (30)b";

// Analysis and generation.
inline constexpr std::string_view kSeveralFillers = "ANALYSE (4.1)";
inline constexpr std::string_view kNoPlainTwin = "ORDER_TWINS (1.5)";
inline constexpr std::string_view kModuleNotCreated = "GENMOD (2.1)";
inline constexpr std::string_view kModuleNotWritten = "GENMOD (4.1)";
// A main stub whose module file an earlier main stub writes too.
inline constexpr std::string_view kSharedModule = "GENMOD (1.1)";

// Every tag, in the order of the shipped message file.
inline constexpr std::string_view kAll[] = {
    kNoRightBracket,
    kNoLeftBracket,
    kNoLeftCommandChar,
    kNoRightCommandChar,
    kOptionWithoutValue,
    kAmbiguousOption,
    kUnknownOption,
    kFileNameUnclosed,
    kFileNameUnquoted,
    kBadIndentValue,
    kCommentLanguageName,
    kBadCommentValue,
    kFollowingFileNameUnclosed,
    kFollowingFileNameUnquoted,
    kFollowingBadIndentValue,
    kFollowingCommentLanguageName,
    kFollowingBadCommentValue,
    kWordWithoutMarker,
    kValueMissingAtEnd,
    kStubOptionOnSlot,
    kSlotOptionOnStub,
    kConflictingPlacement,
    kBracketedCodeLine,
    kStubWithoutEnd,
    kEndOutsideStub,
    kBracketedWithoutCommand,
    kSeveralFillers,
    kNoPlainTwin,
    kModuleNotCreated,
    kModuleNotWritten,
    kLongCommandLine,
    kLongCodeLine,
    kSharedModule,
};

}  // namespace nork::tags
