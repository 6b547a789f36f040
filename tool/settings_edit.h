// Changing one setting of a settings record by a key and its values, as
// nork set and the options of nork init name them. Every change leaves a
// record that passes the settings checks, or it is refused with a reason.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace nork {

struct SettingKey {
  std::string_view name;
  std::string_view values;  // what the values are, for the help
  bool list;                // takes any number of values (none empties the list)
};

// The keys in the order the help lists them.
std::span<const SettingKey> SettingKeys();
const SettingKey* FindSettingKey(std::string_view name);

// Sets the key's setting of s from values; a message (s unchanged) when the
// key is unknown or the values do not fit it.
std::optional<std::string> ApplySetting(SETTINGS& s, std::string_view key,
                                        std::span<const std::string> values);

// Why the settings file cannot hold this name as it is; empty when it can.
// `what` names the kind of name in the message ("a document name").
std::string FileNameProblem(const std::string& name, std::string_view what);

// Writes s as the whole of the settings file `name` through a temporary, so
// a failure leaves the old file whole; false after a line on standard error
// that starts with `program`.
bool WriteSettingsFileWhole(const std::string& name, const SETTINGS& s, std::string_view program);

}  // namespace nork
