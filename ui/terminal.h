// The terminal edge: the one place that talks to ncurses. It shows the cell
// buffer (ncurses sends only the cells that changed), reads keys and mouse
// events, and reports size changes. The terminal is restored when the
// object goes, at exit, and on a crash signal.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "ui/application.h"
#include "ui/palette.h"
#include "ui/terminal_input.h"

namespace nork {

class TTerminal : public TEventSource, public TScreenOutput {
 public:
  TTerminal();
  // A terminal of the given type on the given streams (benchmarks use an
  // output that goes nowhere).
  TTerminal(const char* type, std::FILE* out, std::FILE* in);
  ~TTerminal() override;
  TTerminal(const TTerminal&) = delete;
  TTerminal& operator=(const TTerminal&) = delete;

  TPoint Size() const;
  // Colour when the terminal has 8 colours or more, else monochrome.
  TPaletteKind PaletteKind() const { return kind_; }

  void Next(TEvent& event) override;
  void Show(const TCellBuffer& screen) override;

 private:
  bool ReadMouse(TEvent& event);
  uint16_t ReadAfterEscape();
  unsigned long AttrOf(uint8_t attr);
  unsigned long CharOf(uint16_t ch) const;
  void PutCell(int x, int y, const TCell& cell);
  void Setup();

  TPaletteKind kind_ = TPaletteKind::kMonochrome;
  bool utf8_ = false;                      // the locale's characters are UTF-8: glyphs as Unicode
  std::array<short, 256> pair_of_attr_{};  // 0: not yet made
  short next_pair_ = 1;
  TClickTracker clicks_;
  bool button_down_ = false;
  std::deque<TEvent> queued_;  // the release of a click reported in one piece
};

// Restores the terminal at exit and on fatal signals (then re-raises them).
void InstallTerminalRestore();

}  // namespace nork
