// How long a key press takes to reach the screen in the largest dialog of
// the menu program (the 70 x 21 list dialog: two lists with scroll bars, two
// input lines, radio buttons, labels and five buttons). It must stay well
// within one frame (16 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/list_viewer.h"
#include "ui/terminal.h"

namespace nork {
namespace {

class Entries : public TListViewer {
 public:
  Entries(const TRect& r, TScrollBar* bar, int n) : TListViewer(r, bar) { SetRange(n); }
  std::string GetText(int item, int width) const override {
    return ("/home/user/project/docs/chapter_" + std::to_string(item) + ".txt")
        .substr(0, static_cast<size_t>(width));
  }
};

std::unique_ptr<TDialog> LargestDialog() {
  auto d = std::make_unique<TDialog>(TRect(5, 1, 75, 22), "Select target modules");
  d->Insert(std::make_unique<TButton>(TRect(2, 18, 18, 20), " Con~f~irm ", cmOK, bfNormal));
  d->Insert(std::make_unique<TButton>(TRect(20, 18, 28, 20), "~U~se", 155, bfNormal));
  d->Insert(std::make_unique<TButton>(TRect(30, 18, 39, 20), "~M~ove", 152, bfNormal));
  d->Insert(std::make_unique<TButton>(TRect(41, 18, 53, 20), "~R~emove", 153, bfNormal));
  d->Insert(std::make_unique<TButton>(TRect(55, 18, 67, 20), "~C~ancel", cmCancel, bfNormal));
  auto* name = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 31, 3), 132));
  d->Insert(std::make_unique<TLabel>(TRect(2, 1, 30, 2), "~T~arget module", name));
  auto* bar1 = d->Insert(std::make_unique<TScrollBar>(TRect(30, 5, 31, 17)));
  d->Insert(std::make_unique<Entries>(TRect(2, 5, 30, 17), bar1, 200));
  auto* bar2 = d->Insert(std::make_unique<TScrollBar>(TRect(67, 5, 68, 17)));
  auto* entries = d->Insert(std::make_unique<Entries>(TRect(33, 5, 67, 17), bar2, 11));
  auto* dir = d->Insert(std::make_unique<TInputLine>(TRect(2, 4, 31, 5), 132));
  dir->SetText("/home/user/project/out/*.*");
  d->Insert(std::make_unique<TLabel>(TRect(2, 3, 30, 4), "Module ~D~irectory", dir));
  auto* mode = d->Insert(std::make_unique<TRadioButtons>(
      TRect(33, 2, 67, 4), std::vector<std::string>{"~O~mitted", "~E~xtracted"}));
  d->Insert(std::make_unique<TLabel>(TRect(33, 1, 67, 2), "E~x~traction mode", mode));
  entries->Focus();
  return d;
}

struct NoEvents : TEventSource {
  void Next(TEvent&) override {}
};

void Run(benchmark::State& state, TScreenOutput* output, TEventSource& source, TPaletteKind kind) {
  TApplication app(source, output, {80, 25}, kind);
  app.InitViews();
  auto dialog = LargestDialog();
  app.desktop->InsertView(dialog.get());
  app.desktop->SetCurrent(dialog.get());
  bool down = true;
  for (auto _ : state) {
    TEvent key = TEvent::Key(down ? kbDown : kbUp);
    down = !down;
    app.HandleEvent(key);
    app.Redraw();
  }
  app.desktop->Remove(dialog.get());
}

// Routing and drawing into the off-screen buffer only.
void BM_KeyPressRedrawBuffer(benchmark::State& state) {
  NoEvents none;
  Run(state, nullptr, none, TPaletteKind::kColor);
}
BENCHMARK(BM_KeyPressRedrawBuffer)->Unit(benchmark::kMicrosecond);

// The same, with ncurses working out and writing the changed cells (to a
// terminal that goes to /dev/null).
void BM_KeyPressRedrawTerminal(benchmark::State& state) {
  std::FILE* out = std::fopen("/dev/null", "w");
  std::FILE* in = std::fopen("/dev/null", "r");
  {
    TTerminal terminal("xterm-256color", out, in);
    Run(state, &terminal, terminal, terminal.PaletteKind());
  }
  std::fclose(out);
  std::fclose(in);
}
BENCHMARK(BM_KeyPressRedrawTerminal)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nork
