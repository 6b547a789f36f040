// Help files: topics made of wrapped and unwrapped paragraphs with cross
// references to other help contexts, an index from help context to topic, the
// encoder that writes a help file and the reader that takes one apart, and the
// layout of a topic to a width. The byte format is described in HELP_FORMAT.md.
// Plain data and std::string only: the help window draws what LayOutHelpTopic
// returns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nork {

// The page shown for a context without a topic, and for every context of a
// file that does not begin with the signature.
inline constexpr std::string_view kNoHelpText = " No help available in this context.";

inline constexpr char kHelpLineEnd = '\r';  // ends a line inside a paragraph

struct HelpParagraph {
  std::string text;   // lines end with kHelpLineEnd
  bool wrap = false;  // wrapped to the width; otherwise each line stands as written

  bool operator==(const HelpParagraph&) const = default;
};

struct HelpCrossRef {
  std::uint16_t target = 0;  // help context of the topic it leads to
  std::uint32_t offset = 0;  // where its text begins in the topic's text (paragraphs joined)
  std::uint16_t length = 0;  // length of its text

  bool operator==(const HelpCrossRef&) const = default;
};

struct HelpTopic {
  std::vector<HelpParagraph> paragraphs;
  std::vector<HelpCrossRef> cross_refs;  // in text order

  std::string Text() const;  // the paragraphs' texts joined

  bool operator==(const HelpTopic&) const = default;
};

// The no-help page: one unwrapped paragraph, no cross references.
HelpTopic NoHelpTopic();

// Where a cross reference stands once the topic is laid out.
struct HelpRefSpot {
  int line = 0;    // from 0
  int column = 0;  // from 0
  int length = 0;  // cut to the line's end

  bool operator==(const HelpRefSpot&) const = default;
};

struct HelpLayout {
  std::vector<std::string> lines;
  std::vector<HelpRefSpot> refs;  // one per cross reference, in the topic's order
};

// Lays a topic out to `width` columns (at least 1). Every paragraph starts on
// a new line; a line end splits a paragraph's line, and a line end at the
// very end of a paragraph adds no empty line. Wrapped text breaks at a blank
// (dropping the blanks at the break), preferring blanks outside cross
// references, and cuts a word longer than the width. Unwrapped lines are kept
// whole, however long.
HelpLayout LayOutHelpTopic(const HelpTopic& topic, int width);

// Everything a help file holds: the topics and the index from help context to
// topic (several contexts may share a topic).
struct HelpFileImage {
  std::vector<HelpTopic> topics;
  std::map<std::uint16_t, std::size_t> index;  // context -> position in topics
};

// The bytes of a help file. Texts longer than 65535 bytes and more than 65535
// paragraphs, cross references or contexts do not fit the format; the encoder
// throws std::length_error for them.
std::string EncodeHelpFile(const HelpFileImage& image);

// A help file read into memory. Damaged parts never crash the reader: a file
// without the signature or with an unreadable index has no topics, and a topic
// that cannot be decoded shows the no-help page.
class HelpFile {
 public:
  explicit HelpFile(std::string bytes);

  // Reads the file; nothing when it cannot be opened or read (an empty name, a
  // missing file, a directory or anything else that is no regular file).
  static std::optional<HelpFile> Open(const std::string& name);

  bool HasTopic(std::uint16_t context) const;
  // The topic of the context, or the no-help page.
  HelpTopic GetTopic(std::uint16_t context) const;
  // The contexts of the index, in ascending order.
  std::vector<std::uint16_t> Contexts() const;

 private:
  std::optional<HelpTopic> DecodeTopic(std::uint32_t offset) const;

  std::string bytes_;
  std::map<std::uint16_t, std::uint32_t> index_;  // context -> topic offset
};

}  // namespace nork
