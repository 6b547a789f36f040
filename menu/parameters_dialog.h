// The "PARAMETERS" dialog: mode, interactive fault correction, error message
// destination and report file.
#pragma once

#include <memory>

#include "menu/menu_data.h"
#include "ui/application.h"
#include "ui/dialog.h"

namespace nork {

std::unique_ptr<TDialog> MakeParametersDialog();
// The dialog's data record: report file, mode item, fault-correction mask,
// destination mask.
TDataRecord ParametersRecord(const TMenuData& data);
void StoreParameters(const TDataRecord& record, TMenuData& data);
// Runs the dialog on data; data changes only when it ends with anything but
// cmCancel.
void RunParameters(TApplication& app, TMenuData& data);

}  // namespace nork
