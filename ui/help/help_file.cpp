/*
 * Encodes topics into the bytes of a help file, decodes them again and lays a topic out in lines.
 * The HelpFile constructor reads just the header and the index; a topic's bytes are decoded when
 * GetTopic asks for them, so damage inside one topic leaves the others readable. Decoding goes
 * through ByteReader, whose failure state is sticky. Layout first emits the lines, noting where
 * each starts in the topic's joined text, and then uses those starts to place the cross
 * references.
 */
#include "ui/help/help_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nork {

namespace {

// The byte format (HELP_FORMAT.md). Integers are unsigned little-endian.
constexpr std::string_view kSignature = "FBHF";
constexpr std::uint16_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = 8;      // signature, version, index entry count
constexpr std::size_t kIndexEntrySize = 6;  // context (16 bits), topic offset (32 bits)
constexpr std::uint8_t kWrapFlag = 0x01;

// Takes a size_t so that a value too large is caught before it is narrowed: 65536 would otherwise
// be written as 0. The low byte goes first, so 0x0102 becomes 02 01.
void PutFixed16(std::string& out, std::size_t value) {
  if (value > 0xFFFF) throw std::length_error("help file: value does not fit 16 bits");
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutFixed32(std::string& out, std::size_t value) {
  if (value > 0xFFFFFFFFu) throw std::length_error("help file: value does not fit 32 bits");
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Each list is preceded by its count and each text by its length, in the order DecodeTopic reads
// them; change both together. References are written as given, and it is the reader that checks
// them against the text.
void EncodeTopic(std::string& out, const HelpTopic& topic) {
  PutFixed16(out, topic.paragraphs.size());
  for (const HelpParagraph& p : topic.paragraphs) {
    out.push_back(static_cast<char>(p.wrap ? kWrapFlag : 0));
    PutFixed16(out, p.text.size());
    out += p.text;
  }
  PutFixed16(out, topic.cross_refs.size());
  for (const HelpCrossRef& r : topic.cross_refs) {
    PutFixed16(out, r.target);
    PutFixed32(out, r.offset);
    PutFixed16(out, r.length);
  }
}

// Reads fixed-size fields from a byte range; any read past its end makes the
// reader fail for good, so a caller checks once at the end.
class ByteReader {
 public:
  // The position may come from a file's index and lie past the end. The reader then starts out
  // failed, and Take never gets to a subtraction that would wrap round.
  ByteReader(std::string_view bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {
    ok_ = pos <= bytes.size();
  }
  bool ok() const { return ok_; }

  std::uint8_t Get8() { return Take(1) ? static_cast<std::uint8_t>(bytes_[pos_ - 1]) : 0; }
  std::uint16_t Get16() {
    if (!Take(2)) return 0;
    // Take has already moved pos_ past the field, so its bytes lie just behind pos_.
    return static_cast<std::uint16_t>(Byte(pos_ - 2) | (Byte(pos_ - 1) << 8));
  }
  std::uint32_t Get32() {
    if (!Take(4)) return 0;
    std::uint32_t v = 0;
    // Goes from the last byte, the highest, down to the first, which undoes the order of
    // PutFixed32.
    for (int i = 3; i >= 0; --i) v = (v << 8) | Byte(pos_ - 4 + i);
    return v;
  }
  std::string GetText(std::size_t length) {
    if (!Take(length)) return {};
    return std::string(bytes_.substr(pos_ - length, length));
  }

 private:
  bool Take(std::size_t n) {
    // Compares with the bytes left rather than computing pos_ + n, which could overflow. A failed
    // read leaves pos_ where it was, and later reads fail too, even ones that would fit.
    if (!ok_ || bytes_.size() - pos_ < n) return ok_ = false;
    pos_ += n;
    return true;
  }
  // char may be signed; without the cast a byte such as 0xFF would be sign-extended and spoil the
  // bits it is combined with.
  std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }

  std::string_view bytes_;
  std::size_t pos_;
  bool ok_;
};

// --- layout -----------------------------------------------------------------

struct LineStart {
  std::size_t offset;  // of the line's first character in the topic's text
  std::size_t length;
};

class TopicLayouter {
 public:
  // Keeps a reference, so the topic must outlive the layouter. The width is raised to at least 1
  // because WrapPiece would make no progress with 0 and loop forever.
  TopicLayouter(const HelpTopic& topic, int width)
      : topic_(topic), width_(static_cast<std::size_t>(std::max(width, 1))) {}

  // base is the paragraph's position in the joined text, the same count that cross reference
  // offsets use. The references come last since they need every line start. The result is moved
  // out, so an object serves for one run.
  HelpLayout Run() {
    std::size_t base = 0;
    for (const HelpParagraph& p : topic_.paragraphs) {
      LayOutParagraph(p, base);
      base += p.text.size();
    }
    PlaceRefs();
    return std::move(layout_);
  }

 private:
  void LayOutParagraph(const HelpParagraph& p, std::size_t base) {
    std::size_t start = 0;
    // Testing for start before the end keeps a final line end from adding a line: "aa\r" gives one
    // line, "aa\r\r" gives "aa" and an empty one. An empty text gives none.
    while (start < p.text.size()) {
      std::size_t end = p.text.find(kHelpLineEnd, start);
      if (end == std::string::npos) end = p.text.size();
      const std::string_view piece = std::string_view(p.text).substr(start, end - start);
      if (p.wrap) {
        WrapPiece(piece, base + start);
      } else {
        Emit(piece, base + start);
      }
      start = end + 1;
    }
  }

  // With "one two three" and width 8, the 13 characters do not fit; the last usable blank is at 7,
  // so "one two" is emitted, pos moves to 8, and "three" fits as the rest.
  void WrapPiece(std::string_view piece, std::size_t base) {
    std::size_t pos = 0;
    while (piece.size() - pos > width_) {
      const std::size_t brk = FindBreak(piece, pos, base);
      if (brk == std::string_view::npos) {
        Emit(piece.substr(pos, width_), base + pos);
        pos += width_;
        continue;
      }
      // The break may fall inside a run of blanks. In "one   two" at width 4 it is at 4, and end
      // steps back to 3 so that the line is "one".
      std::size_t end = brk;
      while (end > pos && piece[end - 1] == ' ') --end;
      Emit(piece.substr(pos, end - pos), base + pos);
      pos = brk;
      while (pos < piece.size() && piece[pos] == ' ') ++pos;
      // When nothing but blanks was left, the Emit after the loop would add an empty line.
      if (pos == piece.size()) return;
    }
    Emit(piece.substr(pos), base + pos);
  }

  // The last blank that lets the line from `pos` fit the width, preferring one
  // outside every cross reference; npos when the line holds no blank.
  std::size_t FindBreak(std::string_view piece, std::size_t pos, std::size_t base) const {
    std::size_t any = std::string_view::npos;
    // Starts one past the last column, since a blank there is dropped and takes no room. The
    // caller's loop condition keeps that index inside the piece, and stopping above pos makes
    // every break move forward.
    for (std::size_t b = pos + width_; b > pos; --b) {
      if (piece[b] != ' ') continue;
      if (!InsideRef(base + b)) return b;
      // The search runs backwards, so the first blank kept is the rightmost one, used when every
      // candidate lies inside a reference.
      if (any == std::string_view::npos) any = b;
    }
    return any;
  }

  bool InsideRef(std::size_t offset) const {
    return std::any_of(topic_.cross_refs.begin(), topic_.cross_refs.end(),
                       [offset](const HelpCrossRef& r) {
                         // Strict at both ends: a break at the reference's first character or just
                         // after its last does not split it.
                         return r.offset < offset && offset < r.offset + r.length;
                       });
  }

  // Both lists grow together, so an index into starts_ is also the line number in the layout.
  void Emit(std::string_view text, std::size_t offset) {
    layout_.lines.emplace_back(text);
    starts_.push_back({offset, text.size()});
  }

  void PlaceRefs() {
    for (const HelpCrossRef& r : topic_.cross_refs) layout_.refs.push_back(Place(r));
  }

  HelpRefSpot Place(const HelpCrossRef& r) const {
    // The line holding the reference's first character, or else the last line
    // that starts before it (the reference then begins in a dropped blank).
    std::size_t line = 0;
    bool found = false;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      // Starts ascend, so no later line can hold the reference.
      if (starts_[i].offset > r.offset) break;
      line = i;
      found = true;
      if (r.offset < starts_[i].offset + starts_[i].length) break;
    }
    // The first line emitted starts at offset 0, so this happens only for a topic without lines;
    // the spot then has length 0.
    if (!found) return {};
    const LineStart& s = starts_[line];
    const std::size_t column = std::min<std::size_t>(r.offset - s.offset, s.length);
    const std::size_t length = std::min<std::size_t>(r.length, s.length - column);
    return {static_cast<int>(line), static_cast<int>(column), static_cast<int>(length)};
  }

  const HelpTopic& topic_;
  std::size_t width_;
  HelpLayout layout_;
  std::vector<LineStart> starts_;
};

}  // namespace

std::string HelpTopic::Text() const {
  std::string text;
  for (const HelpParagraph& p : paragraphs) text += p.text;
  return text;
}

HelpTopic NoHelpTopic() {
  HelpTopic topic;
  topic.paragraphs.push_back({std::string(kNoHelpText), false});
  return topic;
}

HelpLayout LayOutHelpTopic(const HelpTopic& topic, int width) {
  return TopicLayouter(topic, width).Run();
}

std::string EncodeHelpFile(const HelpFileImage& image) {
  std::string topics;
  std::vector<std::size_t> topic_offsets;
  // Offsets count from the start of the file, so the index size must be known first: with three
  // contexts the first topic is at 8 + 6 * 3 = 26.
  const std::size_t first_topic = kHeaderSize + kIndexEntrySize * image.index.size();
  for (const HelpTopic& topic : image.topics) {
    topic_offsets.push_back(first_topic + topics.size());
    EncodeTopic(topics, topic);
  }
  std::string out(kSignature);
  PutFixed16(out, kFormatVersion);
  PutFixed16(out, image.index.size());
  for (const auto& [context, topic] : image.index) {
    if (topic >= topic_offsets.size()) throw std::out_of_range("help file: index names no topic");
    PutFixed16(out, context);
    PutFixed32(out, topic_offsets[topic]);
  }
  return out + topics;
}

// Every early return leaves the index empty, and each context then gets the no-help page. A text
// shorter than the signature simply compares unequal.
HelpFile::HelpFile(std::string bytes) : bytes_(std::move(bytes)) {
  if (bytes_.compare(0, kSignature.size(), kSignature) != 0) return;
  ByteReader in(bytes_, kSignature.size());
  const std::uint16_t version = in.Get16();
  const std::uint16_t count = in.Get16();
  if (!in.ok() || version != kFormatVersion) return;
  // Filled aside and taken over only when complete, so a file cut within its index shows no topics
  // rather than some. If a context occurs twice, the later entry wins.
  std::map<std::uint16_t, std::uint32_t> index;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint16_t context = in.Get16();
    index[context] = in.Get32();
  }
  if (in.ok()) index_ = std::move(index);
}

std::optional<HelpFile> HelpFile::Open(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::error_code error;
  // Only a regular file: a directory cannot be read, and a named pipe would
  // keep the help window waiting for a writer.
  if (!std::filesystem::is_regular_file(name, error)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    // A readable file that is no help file still gives an object here, one without topics.
    return HelpFile(std::move(bytes));
  } catch (const std::ios_base::failure&) {
    return std::nullopt;  // the stream library reports some read errors this way
  }
}

// Looks at the index alone; a listed topic may still fail to decode, and GetTopic then returns the
// no-help page.
bool HelpFile::HasTopic(std::uint16_t context) const {
  return index_.count(context) != 0;
}

HelpTopic HelpFile::GetTopic(std::uint16_t context) const {
  const auto it = index_.find(context);
  if (it == index_.end()) return NoHelpTopic();
  std::optional<HelpTopic> topic = DecodeTopic(it->second);
  return topic ? std::move(*topic) : NoHelpTopic();
}

std::vector<std::uint16_t> HelpFile::Contexts() const {
  std::vector<std::uint16_t> contexts;
  for (const auto& entry : index_) contexts.push_back(entry.first);
  return contexts;
}

// Reads past the end yield zeros or empty text, and the loops stop at the first failure, so a
// damaged count cannot run on through its full number.
std::optional<HelpTopic> HelpFile::DecodeTopic(std::uint32_t offset) const {
  ByteReader in(bytes_, offset);
  HelpTopic topic;
  const std::uint16_t paragraphs = in.Get16();
  for (std::uint16_t i = 0; i < paragraphs && in.ok(); ++i) {
    HelpParagraph p;
    p.wrap = (in.Get8() & kWrapFlag) != 0;
    p.text = in.GetText(in.Get16());
    topic.paragraphs.push_back(std::move(p));
  }
  const std::uint16_t refs = in.Get16();
  std::size_t text_length = 0;
  for (const HelpParagraph& p : topic.paragraphs) text_length += p.text.size();
  for (std::uint16_t i = 0; i < refs && in.ok(); ++i) {
    HelpCrossRef r;
    r.target = in.Get16();
    r.offset = in.Get32();
    r.length = in.Get16();
    // A reference marks text of its topic: at least one character of it.
    if (r.length == 0 || r.offset > text_length || r.length > text_length - r.offset) {
      return std::nullopt;
    }
    topic.cross_refs.push_back(r);
  }
  if (!in.ok()) return std::nullopt;
  return topic;
}

}  // namespace nork
