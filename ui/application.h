// The application: the whole screen, made of the desktop, a one-row menu bar
// and a one-row status line. It fetches every event that any view asks for
// (GetEvent), redraws the screen before it waits, and runs views modally on
// the desktop (ExecView).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ui/group.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"

namespace nork {

// Where events come from: the terminal, or a script in tests.
class TEventSource {
 public:
  virtual ~TEventSource() = default;
  // Waits for the next event. A source may report a new screen size as the
  // broadcast cmScreenChanged with the size in mouse.where.
  virtual void Next(TEvent& event) = 0;
};

// Where the drawn screen goes.
class TScreenOutput {
 public:
  virtual ~TScreenOutput() = default;
  virtual void Show(const TCellBuffer& screen) = 0;
};

// Events given in advance, with checks run when the program waits for the
// event after them. Asking past the end throws, so a test cannot hang.
class TScriptedEvents : public TEventSource {
 public:
  TScriptedEvents& Key(uint16_t key);
  TScriptedEvents& Keys(std::string_view text);  // one key per character
  TScriptedEvents& Command(uint16_t command);
  TScriptedEvents& Click(TPoint where, bool double_click = false);  // press and release
  TScriptedEvents& Event(const TEvent& event);
  // Runs when every event before it has been handled and the screen redrawn.
  TScriptedEvents& Then(std::function<void()> check);
  void Next(TEvent& event) override;
  bool Done() const { return steps_.empty(); }

 private:
  struct Step {
    TEvent event;
    std::function<void()> check;
  };
  std::deque<Step> steps_;
};

class TDeskTop : public TGroup {
 public:
  explicit TDeskTop(const TRect& bounds);
  void Draw() override;
};

class TApplication : public TGroup {
 public:
  TApplication(TEventSource& source, TScreenOutput* output, TPoint screen_size,
               TPaletteKind kind = TPaletteKind::kColor);
  ~TApplication() override;

  // Creates the menu bar and status line through the virtual Init
  // operations; Run calls it when the derived class has not.
  void InitViews();
  virtual std::unique_ptr<TMenuBar> InitMenuBar(TRect bounds);
  virtual std::unique_ptr<TStatusLine> InitStatusLine(TRect bounds);

  // Runs until a view ends the application's modal state (cmQuit).
  void Run();
  void GetEvent(TEvent& event) override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  // The help context of the focused view of the innermost modal view.
  uint16_t GetHelpCtx() const override;

  // Runs view modally on the desktop; a null view gives cmCancel.
  uint16_t ExecView(TView* view);
  // The view, or null when it could not be made or refuses cmValid.
  template <class T>
  static std::unique_ptr<T> ValidView(std::unique_ptr<T> view) {
    if (!view || !view->Valid(cmValid)) return nullptr;
    return view;
  }

  // Draws every view into the screen buffer and shows it; on a screen below
  // the minimum size, only the line that asks for a larger one.
  void Redraw();
  // The terminal's new size. The views keep at least the minimum size, so
  // nothing moves while the screen is too small.
  void SetScreenSize(TPoint size);
  // Whether the screen is smaller than the minimum size in either direction.
  bool ScreenTooSmall() const;
  const TCellBuffer& Screen() const { return screen_; }

  TDeskTop* desktop = nullptr;
  TMenuBar* menu_bar = nullptr;
  TStatusLine* status_line = nullptr;
  TPaletteKind palette_kind;
  // The mouse double-click interval in clock ticks of 55 ms.
  static int double_delay;

 protected:
  // The standard palette of the current kind; derived palettes extend it.
  const std::vector<uint8_t>& StandardPalette() const { return palette_; }
  // The size the views' layouts need. On a smaller screen no view is drawn,
  // and keys and clicks are ignored until the screen is large enough again.
  void SetMinimumScreen(TPoint size);

 private:
  void Idle();
  void PlaceCursor();
  void DrawTooSmall();

  TEventSource& source_;
  TScreenOutput* output_;
  TCellBuffer screen_;
  TPoint min_screen_;
  std::vector<uint8_t> palette_;
  bool views_made_ = false;
};

}  // namespace nork
