/*
 * Builds the menu's small modal boxes and runs most of them. A Make function lays out a dialog and
 * hands over its ownership; the matching ErrorBox or Ask function passes it through ValidView,
 * executes it and turns the closing command into an answer. Keeping the two apart lets a box's
 * layout be examined without running it. The positions assume a screen 80 columns wide.
 */
#include "menu/message_boxes.h"

#include <algorithm>

#include "menu/menu_commands.h"
#include "ui/button.h"
#include "ui/label.h"

namespace nork {

namespace {
// The longest file name the replace query shows in full: its box stays on an
// 80-column screen.
constexpr size_t kMaxQueryText = 56;
}  // namespace

std::unique_ptr<TDialog> MakeErrorBox(const Text132& text) {
  const int length = static_cast<int>(TrimmedText(text).size());
  // For 40 characters half is 20, so the box runs from 37 - 20 = 17 to 20 + 43 = 63. The limits
  // keep it at least 30 wide, enough for the title and button, and inside columns 0 to 80.
  const int half = length / 2;
  const int x1 = std::clamp(37 - half, 0, 25);
  const int x2 = std::clamp(half + 43, 55, 80);
  const int middle = (x2 - x1) / 2;
  auto box = std::make_unique<TDialog>(TRect(x1, 7, x2, 14), "Error Message");
  box->help_ctx = hcErrorBox;
  box->Insert(
      std::make_unique<TStaticText>(TRect(3, 2, length + 3, 3), std::string(TrimmedText(text))));
  box->Insert(
      std::make_unique<TButton>(TRect(middle - 5, 4, middle + 5, 6), "~O~K", cmOK, bfDefault));
  return box;
}

void ErrorBox(TApplication& app, const Text132& text) {
  // The box belongs to this function and is destroyed when ExecView has returned; without a valid
  // view nothing is shown.
  if (auto box = TApplication::ValidView(MakeErrorBox(text))) app.ExecView(box.get());
}

std::unique_ptr<TDialog> MakeSaveChangesQuery() {
  auto query = std::make_unique<TDialog>(TRect(14, 7, 66, 14), "SAVE CHANGES ?");
  query->help_ctx = hcSaveChanges;
  query->Insert(std::make_unique<TStaticText>(TRect(6, 2, 46, 3),
                                              "You have made changes that will be lost."));
  // Save changes stands on the left but is inserted last, so Tab leads from it to Proceed and then
  // to Cancel.
  query->Insert(std::make_unique<TButton>(TRect(23, 4, 34, 6), "~P~roceed", cmOK, bfNormal));
  query->Insert(std::make_unique<TButton>(TRect(37, 4, 47, 6), "~C~ancel", cmCancel, bfNormal));
  // Enter keeps the work: the query opens on "Save changes".
  auto* save = query->Insert(
      std::make_unique<TButton>(TRect(4, 4, 20, 6), "~S~ave changes", cmYes, bfDefault));
  query->SetCurrent(save);
  return query;
}

uint16_t AskSaveChanges(TApplication& app) {
  auto query = TApplication::ValidView(MakeSaveChangesQuery());
  // Without a valid query the answer is cmOK, the same as for Proceed.
  return query ? app.ExecView(query.get()) : static_cast<uint16_t>(cmOK);
}

std::unique_ptr<TDialog> MakeReplaceQuery(std::string_view name) {
  const std::string first = std::string(name.substr(0, kMaxQueryText)) + " exists and holds";
  const std::string second = "other settings. Replace it?";
  // For "NORK.INI" the second line is the longer one: 27 + 6 = 33, raised to 36 so that both
  // buttons fit, at 4 to 16 and 20 to 30.
  const int width = std::max(static_cast<int>(std::max(first.size(), second.size())) + 6, 36);
  const int x1 = std::max(0, (80 - width) / 2);
  auto query = std::make_unique<TDialog>(TRect(x1, 7, x1 + width, 15), "REPLACE FILE ?");
  query->help_ctx = hcSaveChanges;
  query->Insert(
      std::make_unique<TStaticText>(TRect(3, 2, 3 + static_cast<int>(first.size()), 3), first));
  query->Insert(
      std::make_unique<TStaticText>(TRect(3, 3, 3 + static_cast<int>(second.size()), 4), second));
  const int middle = width / 2;
  query->Insert(std::make_unique<TButton>(TRect(middle - 14, 5, middle - 2, 7), "~R~eplace", cmYes,
                                          bfNormal));
  // Enter keeps the file on disk: the query opens on "Cancel".
  auto* cancel = query->Insert(std::make_unique<TButton>(TRect(middle + 2, 5, middle + 12, 7),
                                                         "~C~ancel", cmCancel, bfDefault));
  query->SetCurrent(cancel);
  return query;
}

bool AskReplaceFile(TApplication& app, std::string_view name) {
  auto query = TApplication::ValidView(MakeReplaceQuery(name));
  // Only Replace gives true; Cancel, Esc and a query that could not be made all leave the file
  // alone.
  return query && app.ExecView(query.get()) == cmYes;
}

std::unique_ptr<TDialog> MakeAboutBox() {
  auto about = std::make_unique<TDialog>(TRect(22, 3, 58, 18), "About NORK MENU");
  about->help_ctx = hcAbout;
  about->Insert(std::make_unique<TStaticText>(TRect(12, 2, 25, 3), "The NORK Menu"));
  about->Insert(std::make_unique<TStaticText>(TRect(11, 5, 25, 6), "Programmed by:"));
  about->Insert(std::make_unique<TStaticText>(TRect(11, 7, 25, 8), "the NoRK team"));
  about->Insert(std::make_unique<TStaticText>(TRect(12, 8, 24, 9), "of NoRK 2.1"));
  // This large button is the box's OK button: it gives cmOK and, as the default, answers Enter.
  about->Insert(std::make_unique<TButton>(TRect(9, 10, 27, 14), "NoRK 2026", cmOK, bfDefault));
  return about;
}

}  // namespace nork
