// Where the running program lives, for data files installed beside it.
#pragma once

#include <string>

namespace nork::platform {

// The directory of the running program's executable (links resolved), or ""
// when the system does not say.
std::string ProgramDirectory();

}  // namespace nork::platform
