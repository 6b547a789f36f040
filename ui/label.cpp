/*
 * Draws captions: a label that hands the focus on to another view, and plain text broken to the
 * width of its view. The label learns from focus broadcasts whether its linked view has the focus,
 * and keeps that in light_ for Draw. Static text is broken anew at each Draw, so it follows a
 * changed width.
 */
#include "ui/label.h"

#include <array>

#include "ui/group.h"
#include "ui/text_util.h"

namespace nork {

namespace {
enum { kNormal = 1, kSelected, kShortcut };
constexpr std::array<uint8_t, 3> kLabelPalette = {dcLabelNormal, dcLabelSelected, dcLabelShortcut};
constexpr std::array<uint8_t, 1> kStaticPalette = {dcStaticText};
constexpr char kCentre = 3;
}  // namespace

TLabel::TLabel(const TRect& bounds, std::string text, TView* link)
    : TView(bounds), text_(std::move(text)), link_(link) {
  options |= ofPreProcess | ofPostProcess;
}

TPalette TLabel::GetPalette() const {
  return kLabelPalette;
}

void TLabel::Draw() {
  const uint8_t attr = GetColor(light_ ? kSelected : kNormal);
  WriteChar(0, 0, ' ', attr, size.x);
  WriteCStr(0, 0, text_, attr, GetColor(kShortcut));
}

void TLabel::FocusLink(TEvent& event) {
  // The event is used up even without a link or with a disabled one; the focus then stays where it
  // is.
  if (link_ && !link_->GetState(sfDisabled)) link_->Focus();
  ClearEvent(event);
}

void TLabel::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evMouseDown) {
    FocusLink(event);
  } else if (event.what == evKeyDown) {
    const bool in_post = owner && owner->phase == TGroup::Phase::kPostProcess;
    if (MatchesHotKey(text_, event.key_code, in_post)) FocusLink(event);
  } else if (event.what == evBroadcast && link_ &&
             (event.message.command == cmReceivedFocus ||
              event.message.command == cmReleasedFocus) &&
             event.message.info == link_) {
    // link_ is tested above because a null info would equal a null link_. The broadcast is not
    // cleared, so other views can see it too.
    light_ = event.message.command == cmReceivedFocus;
  }
}

TStaticText::TStaticText(const TRect& bounds, std::string text)
    : TView(bounds), text_(std::move(text)) {}

TPalette TStaticText::GetPalette() const {
  return kStaticPalette;
}

std::vector<std::string> TStaticText::Lines() const {
  std::vector<std::string> lines;
  const size_t width = static_cast<size_t>(std::max(1, size.x));
  size_t p = 0;
  const size_t n = text_.size();
  while (p < n) {
    const bool centre = text_[p] == kCentre;
    if (centre) ++p;
    size_t end = text_.find('\n', p);
    if (end == std::string::npos) end = n;
    std::string_view rest(text_.data() + p, end - p);
    std::string line;
    if (rest.size() > width) {
      // A blank just past the last column counts too: at width 5 "hello world" is cut at 5 and
      // gives "hello" and "world". A word longer than the width is cut at the width.
      size_t cut = rest.rfind(' ', width);
      if (cut == std::string_view::npos || cut == 0) cut = width;
      line = std::string(rest.substr(0, cut));
      p += cut;
      while (p < end && text_[p] == ' ') ++p;
    } else {
      line = std::string(rest);
      // The newline is used up with its line, so "a\n" gives one line and "a\n\nb" three, the
      // middle one empty.
      p = end < n ? end + 1 : end;
    }
    // An odd blank goes to the right: 4 characters in 11 columns get (11 - 4) / 2 = 3 blanks in
    // front.
    if (centre && line.size() < width) line.insert(0, (width - line.size()) / 2, ' ');
    lines.push_back(std::move(line));
  }
  return lines;
}

void TStaticText::Draw() {
  const uint8_t attr = GetColor(1);
  FillRect(GetExtent(), ' ', attr);
  const auto lines = Lines();
  for (int y = 0; y < size.y && y < static_cast<int>(lines.size()); ++y)
    WriteStr(0, y, lines[y], attr);
}

}  // namespace nork
