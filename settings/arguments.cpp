/*
 * Matches the argument at at_ against one rule per call. A rule that takes it moves at_ on and
 * returns true; otherwise at_ stays, except that Operand steps over the first "--". A mistake goes
 * into error_, which makes More() false, so the rules take nothing more and the caller's loop
 * ends.
 */
#include "settings/arguments.h"

#include <utility>

namespace nork {

bool ArgumentReader::Flag(std::string_view name) {
  if (!More() || operands_only_ || Current() != name) return false;
  ++at_;
  return true;
}

bool ArgumentReader::Value(std::string_view name, std::string_view what, std::string& value) {
  if (!More() || operands_only_) return false;
  const std::string& arg = Current();
  if (arg == name) {
    ++at_;
    if (at_ == args_.size() || args_[at_].empty()) {
      Fail("option " + std::string(name) + " needs " + std::string(what));
      return true;
    }
    value = args_[at_++];
    return true;
  }
  // The size test keeps arg[name.size()] inside the text, and the '=' test keeps --settingsX from
  // passing as --settings.
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    ++at_;
    if (arg.size() == name.size() + 1) {
      Fail("option " + std::string(name) + " needs " + std::string(what));
      return true;
    }
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool ArgumentReader::OptionalValue(std::string_view name, std::string& value) {
  if (!More() || operands_only_) return false;
  const std::string& arg = Current();
  if (arg == name) {
    ++at_;
    return true;
  }
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    ++at_;
    return true;
  }
  return false;
}

bool ArgumentReader::Operand(std::string& value) {
  if (!More()) return false;
  if (!operands_only_ && Current() == "--") {
    operands_only_ = true;
    ++at_;
    // When "--" was the last argument nothing is left, and a Reject() that follows does nothing.
    if (!More()) return false;
  }
  const std::string& arg = Current();
  if (!operands_only_ && arg.size() > 1 && arg[0] == '-') return false;
  value = arg;
  ++at_;
  return true;
}

void ArgumentReader::Reject() {
  if (!More()) return;
  const std::string& arg = Current();
  if (!operands_only_ && arg.size() > 1 && arg[0] == '-') {
    Fail("unknown option '" + arg + "'");
  } else {
    Fail("unexpected argument '" + arg + "'");
  }
}

void ArgumentReader::Fail(std::string message) {
  // Later messages are dropped, so the first one stands.
  if (error_.empty()) error_ = std::move(message);
}

}  // namespace nork
