// The error of a read or write that has no checked path.
#pragma once

#include <stdexcept>

namespace nork {

// Raised when a read fails, or an unchecked write fails (the run time's own
// error stop). The programs end with a one-line message and status 2.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace nork
