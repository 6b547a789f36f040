/*
 * Turns the menu's syntax settings into editable texts, previews them as four example lines and
 * writes them back once they are accepted. The menu data holds the command character as part of
 * both comment brackets, so SyntaxFromMenuData strips it for editing and StoreSyntax puts it back.
 * RunSyntax repeats one dialog until its values pass or it is cancelled, while
 * TSyntaxDialog::HandleEvent opens the preview from inside that dialog. Values move by position,
 * so kFields, TSyntaxData and the data record must keep the same order.
 */
#include "menu/syntax_dialog.h"

#include <algorithm>

#include "menu/menu_commands.h"
#include "menu/message_boxes.h"
#include "ui/button.h"
#include "ui/input_line.h"
#include "ui/label.h"

namespace nork {

namespace {

constexpr size_t kLineWidth = 62;
constexpr std::string_view kPlaceholder = "<Arbitrary string>";

// Every intermediate result of the example lines is cut to 62 characters.
std::string Cut62(std::string s) {
  if (s.size() > kLineWidth) s.resize(kLineWidth);
  return s;
}

// A zero or negative count gives an empty string; SyntaxExampleLines relies on this when long
// texts leave no room for filling.
std::string Times(int k, const std::string& c) {
  std::string out;
  for (int i = 0; i < k; ++i) out += c;
  return out;
}

// Signed, so that the width calculations can drop below zero instead of wrapping round to a huge
// size.
int Len(const std::string& s) {
  return static_cast<int>(s.size());
}

struct Field {
  int y;
  int right;
  int max;
  const char* label;
};
// Rows in the order of TSyntaxData's members; max is the length limit handed to the input line.
constexpr std::array<Field, 5> kFields = {{{2, 42, 9, "Left Comment  :"},
                                           {4, 42, 9, "Right Comment :"},
                                           {6, 42, 10, "End marker    :"},
                                           {8, 33, 1, "Command char  :"},
                                           {10, 33, 1, "Option Marker :"}}};

}  // namespace

TSyntaxDialog::TSyntaxDialog(TApplication& app)
    : TDialog(TRect(15, 3, 65, 19), "SYNTAX DIALOG"), App(app) {
  help_ctx = hcSyntaxDialog;
  for (const Field& f : kFields) {
    auto* line = Insert(std::make_unique<TInputLine>(TRect(30, f.y, f.right, f.y + 1), f.max));
    Insert(std::make_unique<TLabel>(TRect(8, f.y, 26, f.y + 1), f.label, line));
  }
  // OK is the default button: Enter in an input line presses it.
  Insert(std::make_unique<TButton>(TRect(3, 13, 13, 15), "~O~K", cmOK, bfDefault));
  Insert(std::make_unique<TButton>(TRect(18, 13, 33, 15), "~S~how Syntax", cmShowSyntax, bfNormal));
  Insert(std::make_unique<TButton>(TRect(37, 13, 47, 15), "~C~ancel", cmCancel, bfNormal));
}

void TSyntaxDialog::SetSyntax(const TSyntaxData& d) {
  SetData(TDataRecord{d.LeftText, d.RightText, d.EndText, d.CommandText, d.OptionText});
}

TSyntaxData TSyntaxDialog::GetSyntax() const {
  const TDataRecord r = DataRecord();
  auto text = [&](size_t i) { return std::get<std::string>(r.at(i)); };
  return {text(0), text(1), text(2), text(3), text(4)};
}

void TSyntaxDialog::HandleEvent(TEvent& event) {
  // The base class goes first, so a press of the Show Syntax button can already have become a
  // command when it is tested below.
  TDialog::HandleEvent(event);
  if (event.what == evCommand && event.message.command == cmShowSyntax) {
    // The preview shows what is typed at this moment, before any validity check.
    if (auto preview = TApplication::ValidView(MakeSyntaxPreview(GetSyntax())))
      App.ExecView(preview.get());
    ClearEvent(event);
  }
}

TSyntaxData SyntaxFromMenuData(const TMenuData& d) {
  TSyntaxData s;
  s.LeftText = d.LeftComment.substr(0, d.LeftComment.empty() ? 0 : d.LeftComment.size() - 1);
  s.RightText = d.RightComment.empty() ? "" : d.RightComment.substr(1);
  s.EndText = d.EndMarker;
  s.CommandText = std::string(1, d.CommandChar);
  s.OptionText = std::string(1, d.OptionMarker);
  return s;
}

std::array<std::string, 4> SyntaxExampleLines(const TSyntaxData& d) {
  const std::string& L = d.LeftText;
  const std::string& R = d.RightText;
  const std::string& E = d.EndText;
  const std::string& C = d.CommandText;
  const std::string ph(kPlaceholder);
  std::array<std::string, 4> lines;

  // With L and R "/" and C "*", 19 stars fill the start to 20 columns, the padded placeholder
  // brings it to 42, and 19 more stars plus R make 62.
  std::string s = Cut62(L + Times(20 - Len(L), C));
  s = Cut62(s + "  " + ph + "  ");
  s = Cut62(s + Times(62 - Len(s) - Len(R), C));
  lines[0] = Cut62(s + R);

  // Centres the end marker and the 18-character placeholder. For "END" and L "/", (62 - 21) / 2 -
  // 1 - 2 = 17 stars go on the left, and 17 are left over for the right.
  const int k = ((62 - (18 + Len(E))) / 2) - Len(L) - 2;
  s = Cut62(L + Times(k, C));
  s = Cut62(s + "  " + E + " " + ph + "  ");
  s = Cut62(s + Times(62 - Len(s) - Len(R), C));
  lines[1] = Cut62(s + R);

  // The max guards the cast: a negative count turned into size_t would ask for an enormous string.
  s = Cut62(L + C + std::string(static_cast<size_t>(std::max(0, 21 - Len(L))), ' '));
  s = Cut62(s + ph);
  // One column of the 62 is kept for the command character that comes before R.
  s = Cut62(s + std::string(static_cast<size_t>(std::max(0, 61 - Len(s) - Len(R))), ' '));
  lines[2] = Cut62(s + C + R);

  lines[3] = Cut62(L + Times(62 - Len(L) - Len(R), C) + R);
  return lines;
}

std::unique_ptr<TDialog> MakeSyntaxPreview(const TSyntaxData& data) {
  auto preview = std::make_unique<TDialog>(TRect(3, 10, 77, 19), "SHOW SYNTAX");
  preview->help_ctx = hcShowSyntax;
  const auto lines = SyntaxExampleLines(data);
  // The "L1: " prefix takes 4 columns and an example line up to 62, which fills the 66 columns of
  // the text exactly.
  for (int i = 0; i < 4; ++i)
    preview->Insert(std::make_unique<TStaticText>(TRect(4, 2 + i, 70, 3 + i),
                                                  "L" + std::to_string(i + 1) + ": " + lines[i]));
  preview->Insert(std::make_unique<TButton>(TRect(32, 6, 42, 8), "~O~K", cmOK, bfDefault));
  return preview;
}

bool StoreSyntax(const TSyntaxData& t, TMenuData& data) {
  // An emptied character field counts as a blank, which the check rejects.
  const char command = t.CommandText.empty() ? ' ' : t.CommandText[0];
  const char marker = t.OptionText.empty() ? ' ' : t.OptionText[0];
  const std::string left = t.LeftText + t.CommandText;
  const std::string right = t.CommandText + t.RightText;
  // The whole syntax is checked before anything is stored, so a rejected one leaves data
  // untouched.
  if (!SYNTAX_OK(MakeTextLine(left), MakeTextLine(right), MakeTextLine(t.EndText), command, marker))
    return false;
  data.LeftComment = left;
  data.RightComment = right;
  data.EndMarker = t.EndText;
  data.CommandChar = command;
  data.OptionMarker = marker;
  return true;
}

void RunSyntax(TApplication& app, TMenuData& data) {
  auto dialog = TApplication::ValidView(std::make_unique<TSyntaxDialog>(app));
  if (!dialog) return;
  dialog->SetSyntax(SyntaxFromMenuData(data));
  // The same dialog is run again after a rejection, so the typed values are still there to be
  // corrected.
  for (;;) {
    dialog->help_ctx = hcSyntaxDialog;
    if (app.ExecView(dialog.get()) == cmCancel) return;
    if (StoreSyntax(dialog->GetSyntax(), data)) return;
    ErrorBox(app, "INVALID SYNTAX");
  }
}

}  // namespace nork
