// A headless application for the layer's tests: events come from a script,
// the screen is the off-screen buffer, and commands that reach the
// application are recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/application.h"

namespace nork::testing {

class RecordingApp : public TApplication {
 public:
  explicit RecordingApp(TEventSource& source, TPoint size = {80, 25})
      : TApplication(source, nullptr, size) {}
  void HandleEvent(TEvent& event) override {
    if (event.what == evCommand) commands.push_back(event.message.command);
    TApplication::HandleEvent(event);
  }
  std::vector<uint16_t> commands;
};

// Screen text helpers.
inline bool ScreenHas(const TApplication& app, const std::string& text) {
  return app.Screen().Text().find(text) != std::string::npos;
}
inline std::string Row(const TApplication& app, int y) {
  return app.Screen().RowText(y);
}

}  // namespace nork::testing
