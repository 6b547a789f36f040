// The small dialogs every part of the menu uses: the error message box, the
// "SAVE CHANGES ?" query, the "REPLACE FILE ?" query and the About box.
#pragma once

#include <memory>
#include <string_view>

#include "settings/text_types.h"
#include "ui/application.h"
#include "ui/dialog.h"

namespace nork {

// The error box for a blank-padded message: its bounds follow the length of
// the message up to its last non-blank character.
std::unique_ptr<TDialog> MakeErrorBox(const Text132& text);
// Shows the error box modally; returns when it is closed.
void ErrorBox(TApplication& app, const Text132& text);
inline void ErrorBox(TApplication& app, std::string_view text) {
  ErrorBox(app, MakeText(text));
}

std::unique_ptr<TDialog> MakeSaveChangesQuery();
// cmOK ("Proceed"), cmCancel ("Cancel" or Esc) or cmYes ("Save changes",
// which has the focus); cmOK when the query cannot be shown.
uint16_t AskSaveChanges(TApplication& app);

// "REPLACE FILE ?": asks before a settings file that holds other settings is
// written over. Enter and Esc keep the file.
std::unique_ptr<TDialog> MakeReplaceQuery(std::string_view name);
// True only after "Replace"; false after "Cancel", Esc, or when the query
// cannot be shown.
bool AskReplaceFile(TApplication& app, std::string_view name);

std::unique_ptr<TDialog> MakeAboutBox();

}  // namespace nork
