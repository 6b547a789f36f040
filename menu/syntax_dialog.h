// The "SYNTAX DIALOG": the comment brackets, end marker, command character
// and option marker of a command line, with the "SHOW SYNTAX" preview.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "menu/menu_data.h"
#include "ui/application.h"
#include "ui/dialog.h"

namespace nork {

// The dialog's data record, in the order of its input lines.
struct TSyntaxData {
  std::string LeftText;     // left comment without the command character, max 9
  std::string RightText;    // right comment without the command character, max 9
  std::string EndText;      // max 10
  std::string CommandText;  // max 1
  std::string OptionText;   // max 1
};

class TSyntaxDialog : public TDialog {
 public:
  explicit TSyntaxDialog(TApplication& app);
  // "~S~how Syntax" opens the preview and keeps the dialog open.
  void HandleEvent(TEvent& event) override;

  void SetSyntax(const TSyntaxData& data);
  TSyntaxData GetSyntax() const;

 private:
  TApplication& App;
};

TSyntaxData SyntaxFromMenuData(const TMenuData& data);
// The four example lines of the preview (each at most 62 characters).
std::array<std::string, 4> SyntaxExampleLines(const TSyntaxData& data);
std::unique_ptr<TDialog> MakeSyntaxPreview(const TSyntaxData& data);
// Whether the typed values form a valid syntax; when they do, they go into data.
bool StoreSyntax(const TSyntaxData& typed, TMenuData& data);
// Runs the dialog until a valid syntax is confirmed (it goes into data) or
// the dialog is cancelled; a rejected one shows "INVALID SYNTAX".
void RunSyntax(TApplication& app, TMenuData& data);

}  // namespace nork
