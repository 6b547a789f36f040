/*
 * Compiles help source in two stages. Reading goes line by line, gathering text into an open block
 * that becomes a paragraph of the newest topic when it closes. Linking then gives free contexts to
 * topics without one and turns reference targets into context numbers, which has to wait until all
 * topics are known. Errors are collected rather than stopping the work, and the image is built
 * only if there are none.
 */
#include "ui/help/help_compiler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace nork {

namespace {

constexpr std::string_view kTopicDirective = ".topic";
// Contexts are stored as 16-bit numbers in the image.
constexpr int kLargestContext = 0xFFFF;

// A cross reference whose target is still a word of the source.
struct PendingRef {
  std::string target;
  int line = 0;
  std::size_t offset = 0;  // in the topic's text
  std::size_t length = 0;
};

struct SourceTopic {
  std::string name;
  int line = 0;  // of its .topic line
  std::vector<int> contexts;
  HelpTopic topic;
  // Kept apart from topic.cross_refs until ResolveRefs, since a target may be defined further
  // down.
  std::vector<PendingRef> refs;
};

// One source line with its cross references taken out.
struct MarkedText {
  std::string text;
  std::vector<PendingRef> refs;  // offsets in text
};

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsNameChar(char c) {
  // The cast is needed because isalnum is undefined for negative char values, such as bytes above
  // 0x7F where char is signed.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool IsAllDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

std::optional<int> ParseContext(std::string_view word) {
  // The length limit keeps stoi from overflowing. It counts leading zeros: "00012" is 12, but
  // "000012" is refused.
  if (!IsAllDigits(word) || word.size() > 5) return std::nullopt;
  const int value = std::stoi(std::string(word));
  if (value > kLargestContext) return std::nullopt;
  return value;
}

// The words are views into text, which must outlive them.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while ((pos = text.find_first_not_of(" \t", pos)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

std::vector<std::string_view> SplitLines(std::string_view source) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final newline adds no empty line: "a\n" gives one line, "a\n\nb" gives three. A '\r' before
  // the newline is dropped.
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

class Compiler {
 public:
  // Good for one call, as the result is moved out. Free contexts come after reading so they avoid
  // the explicit ones, and before ResolveRefs, which needs every topic's context.
  HelpCompileResult Run(std::string_view source) {
    const std::vector<std::string_view> lines = SplitLines(source);
    for (std::size_t i = 0; i < lines.size(); ++i) ReadLine(lines[i], static_cast<int>(i) + 1);
    FinishTopic();
    AssignFreeContexts();
    ResolveRefs();
    // Linking errors are appended after reading errors, so they need sorting into line order; the
    // stable sort keeps the order found within a line.
    std::stable_sort(
        result_.errors.begin(), result_.errors.end(),
        [](const HelpSourceError& a, const HelpSourceError& b) { return a.line < b.line; });
    if (result_.errors.empty()) BuildImage();
    return std::move(result_);
  }

 private:
  enum class Block { kNone, kWrapped, kUnwrapped };

  void Error(int line, std::string reason) { result_.errors.push_back({line, std::move(reason)}); }

  // --- reading ----------------------------------------------------------------

  void ReadLine(std::string_view line, int number) {
    // Tested first, so a comment may stand between .topic and the title or inside a paragraph
    // without ending it.
    if (!line.empty() && line[0] == ';') return;
    if (IsDirective(line)) return ReadDirective(line, number);
    if (topics_.empty()) {
      if (!IsBlankLine(line)) Error(number, "text before the first .topic line");
      return;
    }
    // Precedes the blank and indent tests: a title may be indented, and a blank line here means
    // the title is missing.
    if (awaiting_title_) return ReadTitle(line);
    if (IsBlankLine(line)) return EmptyLine();
    if (line[0] == ' ' || line[0] == '\t') return UnwrappedLine(line, number);
    WrappedLine(line, number);
  }

  static bool IsDirective(std::string_view line) {
    // A letter must follow the dot, so text such as "..." or ".5" is not taken for a directive.
    return line.size() > 1 && line[0] == '.' && std::isalpha(static_cast<unsigned char>(line[1]));
  }

  void ReadDirective(std::string_view line, int number) {
    const std::vector<std::string_view> words = SplitWords(line);
    if (words[0] != kTopicDirective) {
      Error(number, "unknown directive \"" + std::string(words[0]) + "\"");
      return;
    }
    if (awaiting_title_) MissingTitle();
    // Closes the previous topic before the new one is added, because CloseBlock writes to
    // topics_.back().
    FinishTopic();
    SourceTopic topic;
    topic.line = number;
    if (words.size() < 2) {
      Error(number, "topic without a name");
    } else {
      topic.name = std::string(words[1]);
      CheckName(topic.name, number);
    }
    for (std::size_t i = 2; i < words.size(); ++i) AddContext(topic, words[i], number);
    // Added even after an error, so the lines that follow have a topic and their own errors are
    // found too.
    topics_.push_back(std::move(topic));
    awaiting_title_ = true;
  }

  void CheckName(const std::string& name, int number) {
    if (!std::all_of(name.begin(), name.end(), IsNameChar) || IsAllDigits(name)) {
      Error(number,
            "bad topic name \"" + name + "\" (letters, digits, '_' and '-', not only digits)");
      return;
    }
    // topics_.size() is the position this topic will get when ReadDirective appends it. With a
    // duplicate, the name keeps pointing to the first topic.
    const auto [it, fresh] = names_.emplace(name, topics_.size());
    if (!fresh) {
      Error(number, "duplicate topic name \"" + name + "\" (first at line " +
                        std::to_string(topics_[it->second].line) + ")");
    }
  }

  void AddContext(SourceTopic& topic, std::string_view word, int number) {
    const std::optional<int> context = ParseContext(word);
    if (!context) {
      Error(number, "bad help context \"" + std::string(word) + "\" (0 to 65535)");
      return;
    }
    const auto [it, fresh] = contexts_.emplace(*context, topics_.size());
    if (!fresh) {
      Error(number, "duplicate context " + std::to_string(*context) + " (topic at line " +
                        std::to_string(ContextOwnerLine(it->second)) + ")");
      return;
    }
    topic.contexts.push_back(*context);
  }

  int ContextOwnerLine(std::size_t topic) const {
    // A context repeated on one .topic line belongs to a topic not yet in topics_; the test avoids
    // reading past the end and gives 0.
    return topic < topics_.size() ? topics_[topic].line : 0;
  }

  void MissingTitle() {
    const SourceTopic& topic = topics_.back();
    Error(topic.line, "topic \"" + topic.name + "\" has no title (the line after .topic)");
    // Cleared so that the error is reported once, though ReadTitle, ReadDirective and FinishTopic
    // can each detect it.
    awaiting_title_ = false;
  }

  void ReadTitle(std::string_view line) {
    if (IsBlankLine(line)) return MissingTitle();
    awaiting_title_ = false;
    const std::string title(Trim(line));
    HelpParagraph heading;
    // "Menus" becomes " Menus" over " -----"; the dashes count bytes.
    heading.text = " " + title + kHelpLineEnd + " " + std::string(title.size(), '-') + kHelpLineEnd;
    topics_.back().topic.paragraphs.push_back(std::move(heading));
  }

  void EmptyLine() {
    CloseBlock();
    std::vector<HelpParagraph>& paragraphs = topics_.back().topic.paragraphs;
    // The last paragraph already ends with a line end, so one more shows as an empty line. Without
    // a title there may be no paragraph yet, and the line is dropped.
    if (!paragraphs.empty()) paragraphs.back().text += kHelpLineEnd;
  }

  void WrappedLine(std::string_view line, int number) {
    if (block_ == Block::kUnwrapped) CloseBlock();
    if (block_ == Block::kWrapped) {
      // Source lines are joined by one blank: "one" and "two" become "one two". CloseBlock adds
      // the single line end.
      block_text_.text += ' ';
    } else {
      block_ = Block::kWrapped;
    }
    AppendMarked(Trim(line), number);
  }

  void UnwrappedLine(std::string_view line, int number) {
    if (block_ == Block::kWrapped) CloseBlock();
    block_ = Block::kUnwrapped;
    // Leading blanks are kept as layout and trailing ones dropped. ReadLine has sorted out blank
    // lines, so a character is found.
    const std::size_t end = line.find_last_not_of(" \t") + 1;
    AppendMarked(line.substr(0, end), number);
    block_text_.text += kHelpLineEnd;
  }

  void AppendMarked(std::string_view line, int number) {
    const MarkedText marked = TakeOutRefs(line, number);
    for (PendingRef ref : marked.refs) {
      // Makes the offset relative to the block: if it already holds "See " (4 bytes), a reference
      // at 0 in this line moves to 4. This must precede appending the text.
      ref.offset += block_text_.text.size();
      block_text_.refs.push_back(std::move(ref));
    }
    block_text_.text += marked.text;
  }

  MarkedText TakeOutRefs(std::string_view line, int number) {
    MarkedText out;
    std::size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      // Doubled braces are tested before a single '{', or "{{a}}" would start a reference instead
      // of giving "{a}". A lone '}' is plain text.
      if ((c == '{' || c == '}') && i + 1 < line.size() && line[i + 1] == c) {
        out.text += c;
        i += 2;
      } else if (c == '{') {
        i = TakeOutRef(line, i, number, out);
      } else {
        out.text += c;
        ++i;
      }
    }
    return out;
  }

  // Reads the cross reference that opens at `open`; returns where reading goes on.
  std::size_t TakeOutRef(std::string_view line, std::size_t open, int number, MarkedText& out) {
    // A reference must close on its own line. If it does not, the rest of the line is skipped;
    // other faulty references are skipped up to their '}'.
    const std::size_t close = line.find('}', open);
    if (close == std::string_view::npos) {
      Error(number, "cross reference without its closing '}'");
      return line.size();
    }
    const std::string_view inner = line.substr(open + 1, close - open - 1);
    // The last colon separates the target, so the shown text may contain colons: "Note: keys:KEYS"
    // shows "Note: keys" and leads to KEYS.
    const std::size_t colon = inner.rfind(':');
    if (colon == std::string_view::npos) {
      Error(number,
            "cross reference \"" + std::string(inner) + "\" without a target (text:TARGET)");
      return close + 1;
    }
    const std::string_view text = inner.substr(0, colon);
    const std::string_view target = Trim(inner.substr(colon + 1));
    if (text.empty() || target.empty()) {
      Error(number, "cross reference \"" + std::string(inner) + "\" needs a text and a target");
      return close + 1;
    }
    // Recorded before the text is appended, while out.text.size() is still its starting offset.
    out.refs.push_back({std::string(target), number, out.text.size(), text.size()});
    out.text += text;
    return close + 1;
  }

  void CloseBlock() {
    if (block_ == Block::kNone) return;
    SourceTopic& topic = topics_.back();
    HelpParagraph p;
    p.wrap = block_ == Block::kWrapped;
    p.text = std::move(block_text_.text);
    if (p.wrap) p.text += kHelpLineEnd;
    // Measured before the paragraph is added, to make offsets relative to the topic. After the
    // title "Menus" the base is 14 (two lines of 7 bytes), so offset 4 becomes 18.
    const std::size_t base = topic.topic.Text().size();
    for (PendingRef& ref : block_text_.refs) {
      ref.offset += base;
      topic.refs.push_back(std::move(ref));
    }
    topic.topic.paragraphs.push_back(std::move(p));
    // Reset explicitly, since its string and references have been moved from.
    block_text_ = {};
    block_ = Block::kNone;
  }

  // Ends the current topic; empty lines at its end show nothing.
  void FinishTopic() {
    if (topics_.empty()) return;
    if (awaiting_title_) MissingTitle();
    CloseBlock();
    std::vector<HelpParagraph>& paragraphs = topics_.back().topic.paragraphs;
    // True for a topic with neither title nor text, where back() would be invalid.
    if (paragraphs.empty()) return;
    std::string& text = paragraphs.back().text;
    const std::string twice{kHelpLineEnd, kHelpLineEnd};
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, twice) == 0) text.pop_back();
  }

  // --- linking ----------------------------------------------------------------

  void AssignFreeContexts() {
    int next = kFirstFreeHelpContext;
    for (std::size_t i = 0; i < topics_.size(); ++i) {
      // A topic whose listed contexts were all rejected also gets a free one here.
      if (!topics_[i].contexts.empty()) continue;
      while (next <= kLargestContext && contexts_.count(next) != 0) ++next;
      if (next > kLargestContext) {
        Error(topics_[i].line, "no free help context left for topic \"" + topics_[i].name + "\"");
        continue;
      }
      // Registered like an explicit context, so a reference by number finds it too. If 1000 is
      // taken, the first free one is 1001; next only rises, so no number is given twice.
      contexts_.emplace(next, i);
      topics_[i].contexts.push_back(next++);
    }
  }

  void ResolveRefs() {
    for (SourceTopic& topic : topics_) {
      for (const PendingRef& ref : topic.refs) {
        const std::optional<int> target = Target(ref.target);
        if (!target) {
          Error(ref.line, "unknown cross-reference target \"" + ref.target + "\"");
          continue;
        }
        topic.topic.cross_refs.push_back({static_cast<std::uint16_t>(*target),
                                          static_cast<std::uint32_t>(ref.offset),
                                          static_cast<std::uint16_t>(ref.length)});
      }
    }
  }

  std::optional<int> Target(const std::string& word) const {
    // Digits can only mean a context, since CheckName refuses names made of digits alone. The
    // context must belong to some topic.
    if (IsAllDigits(word)) {
      const std::optional<int> context = ParseContext(word);
      if (context && contexts_.count(*context) != 0) return context;
      return std::nullopt;
    }
    const auto it = names_.find(word);
    if (it == names_.end() || topics_[it->second].contexts.empty()) return std::nullopt;
    // Any of the topic's contexts would lead to it; the first is used.
    return topics_[it->second].contexts.front();
  }

  void BuildImage() {
    for (SourceTopic& topic : topics_) {
      for (int context : topic.contexts) {
        // The size before push_back is the position this topic is about to take, so all its
        // contexts share one entry.
        result_.image.index[static_cast<std::uint16_t>(context)] = result_.image.topics.size();
      }
      // Empties the source topic, so nothing may read topics_ after this step.
      result_.image.topics.push_back(std::move(topic.topic));
    }
  }

  HelpCompileResult result_;
  std::vector<SourceTopic> topics_;
  std::map<std::string, std::size_t> names_;  // topic name -> position in topics_
  std::map<int, std::size_t> contexts_;       // help context -> position in topics_
  bool awaiting_title_ = false;
  Block block_ = Block::kNone;
  // The text of the open block, with offsets counted from the block's start; CloseBlock moves it
  // into the topic.
  MarkedText block_text_;
};

}  // namespace

HelpCompileResult CompileHelpSource(std::string_view source) {
  return Compiler().Run(source);
}

}  // namespace nork
