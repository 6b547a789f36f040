/*
 * Edits four of the menu's settings in a modal dialog. RunParameters turns the TMenuData into a
 * data record, hands it to the dialog and, unless the dialog is cancelled, turns the resulting
 * record back into settings. The record is positional, so ParametersRecord, StoreParameters and
 * the order in which MakeParametersDialog inserts its data controls must stay in step.
 */
#include "menu/parameters_dialog.h"

#include <array>

#include "menu/menu_commands.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/input_line.h"
#include "ui/label.h"

namespace nork {

namespace {

// The index is the radio button's item number, so the order must match the buttons and the numbers
// from ModeItem.
constexpr std::array<const char*, 4> kModes = {"INTERACTIVE_MODE", "AUTO_MODE", "DEBUG_MODE",
                                               "HELPFUL_MODE"};
// Indexed by the check box mask: bit 0 is Terminal and bit 1 is Reportfile, so both boxes checked
// give 1 + 2 = 3, "BOTH".
constexpr std::array<const char*, 4> kDestinations = {"NONE", "TERMINAL", "FILE", "BOTH"};

char First(const std::string& s) {
  return s.empty() ? ' ' : s[0];
}

// The first letter alone decides: "AUTO_MODE" gives 1, while an empty or unknown text falls back
// to item 0, interactive.
uint16_t ModeItem(const std::string& mode) {
  switch (First(mode)) {
    case 'A':
      return 1;
    case 'D':
      return 2;
    case 'H':
      return 3;
    default:
      return 0;
  }
}

uint16_t DestinationMask(const std::string& destination) {
  switch (First(destination)) {
    case 'T':
      return 1;
    case 'F':
      return 2;
    case 'B':
      return 3;
    default:
      return 0;
  }
}

}  // namespace

std::unique_ptr<TDialog> MakeParametersDialog() {
  auto d = std::make_unique<TDialog>(TRect(10, 5, 68, 19), "PARAMETERS");
  d->help_ctx = hcParametersDialog;
  // OK is the default button: Enter in the report file line presses it.
  d->Insert(std::make_unique<TButton>(TRect(3, 11, 13, 13), "~O~K", cmOK, bfDefault));
  d->Insert(std::make_unique<TButton>(TRect(15, 11, 25, 13), "~C~ancel", cmCancel, bfNormal));
  auto* report = d->Insert(std::make_unique<TInputLine>(TRect(25, 6, 55, 7), 132));
  d->Insert(std::make_unique<TLabel>(TRect(25, 5, 55, 6), "Report file ~S~pecification", report));
  auto* mode = d->Insert(std::make_unique<TRadioButtons>(
      TRect(3, 3, 20, 7),
      std::vector<std::string>{"~I~nteractive", "~A~uto", "~D~ebug", "~H~elpful"}));
  d->Insert(std::make_unique<TLabel>(TRect(2, 2, 11, 3), "NORK ~M~ode", mode));
  d->Insert(std::make_unique<TCheckBoxes>(
      TRect(3, 8, 55, 9), std::vector<std::string>{"Interactive ~f~ault correction"}));
  auto* destination = d->Insert(std::make_unique<TCheckBoxes>(
      TRect(25, 3, 55, 5), std::vector<std::string>{"~T~erminal", "~R~eportfile"}));
  d->Insert(
      std::make_unique<TLabel>(TRect(25, 2, 55, 3), "~E~rror Message Destination", destination));
  return d;
}

TDataRecord ParametersRecord(const TMenuData& data) {
  return {data.ReportFile, ModeItem(data.Mode), static_cast<uint16_t>(data.FaultCorrection ? 1 : 0),
          DestinationMask(data.Destination)};
}

void StoreParameters(const TDataRecord& record, TMenuData& data) {
  // The file name is cut to kMaxFileSpec characters, whatever the input line let through.
  data.ReportFile = std::get<std::string>(record.at(0)).substr(0, kMaxFileSpec);
  // The mask keeps the index within the four entries, here and for the destination below.
  data.Mode = kModes[std::get<uint16_t>(record.at(1)) & 3];
  data.FaultCorrection = std::get<uint16_t>(record.at(2)) == 1;
  data.Destination = kDestinations[std::get<uint16_t>(record.at(3)) & 3];
}

void RunParameters(TApplication& app, TMenuData& data) {
  auto dialog = TApplication::ValidView(MakeParametersDialog());
  if (!dialog) return;
  dialog->SetData(ParametersRecord(data));
  if (app.ExecView(dialog.get()) != cmCancel) StoreParameters(dialog->DataRecord(), data);
}

}  // namespace nork
