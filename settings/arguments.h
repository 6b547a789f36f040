// A program's command-line arguments, read one at a time, so that every
// program (NORK_2, the menu, each command of nork) says the same words
// for the same mistake: "option --settings needs a file name", "unknown
// option '--bogus'", "unexpected argument 'extra'". A caller tries its rules
// in turn on the current argument and rejects what none took:
//
//   ArgumentReader in(args);
//   while (in.More()) {
//     if (in.Flag("--strict")) strict = true;
//     else if (in.Value("--settings", "a file name", file)) continue;
//     else in.Reject();
//   }
//   if (in.Failed()) ... in.Error() ...
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nork {

class ArgumentReader {
 public:
  explicit ArgumentReader(std::vector<std::string> args) : args_(std::move(args)) {}

  // Whether an argument is left and no mistake was met.
  bool More() const { return error_.empty() && at_ < args_.size(); }
  const std::string& Current() const { return args_[at_]; }

  // `name` itself (a flag); moves on when it is.
  bool Flag(std::string_view name);
  // `name VALUE` or `name=VALUE`; moves on when it is. A missing or empty
  // VALUE is the mistake "option NAME needs WHAT" (the rule still took it).
  bool Value(std::string_view name, std::string_view what, std::string& value);
  // `name=VALUE` only (an option whose value is optional); `value` is left
  // as it is for `name` alone.
  bool OptionalValue(std::string_view name, std::string& value);
  // The current argument when it is not an option (an operand); "--" ends
  // the options, and every argument after it is an operand.
  bool Operand(std::string& value);
  // The current argument, whatever it is; moves on.
  void Take(std::string& value) { value = args_[at_++]; }
  // No rule took the current argument: "unknown option '-x'" or
  // "unexpected argument 'x'".
  void Reject();
  // A mistake in the caller's own words.
  void Fail(std::string message);

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  std::vector<std::string> args_;
  size_t at_ = 0;
  bool operands_only_ = false;
  std::string error_;
};

}  // namespace nork
