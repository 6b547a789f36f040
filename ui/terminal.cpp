/*
 * Connects the program to a curses terminal: cell buffers go out through Show, and keys, mouse
 * actions and size changes come in through Next as events. Setup decides between colour and
 * reverse video and between Unicode and line-drawing output, and PutCell relies on both choices. A
 * process-wide flag lets the destructor, normal exit and fatal signals share one restore routine.
 */
#include "ui/terminal.h"

#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

// Functions only: ncurses' macros would clash with the standard library.
#define NCURSES_NOMACROS
#include <curses.h>

namespace nork {

namespace {

volatile std::sig_atomic_t g_active = 0;

void RestoreTerminal() {
  if (g_active) {
    // Clearing the flag first means a signal that arrives during endwin won't call it a second
    // time.
    g_active = 0;
    endwin();
  }
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  // With the default action back in place, raising the signal again ends the process with the
  // status its parent expects from that signal.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

long long NowMs() {
  using namespace std::chrono;
  // The steady clock isn't affected by changes to the system time, which would distort the
  // double-click interval.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The attribute byte's colour numbers (0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 gray) as terminal colours.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How long the character after an Escape may take to count as Alt + it,
// and how long the next byte of a sequence may take.
constexpr int kAltWaitMs = 60;
constexpr int kSequenceWaitMs = 60;

}  // namespace

void InstallTerminalRestore() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreTerminal);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    std::signal(sig, OnFatalSignal);
}

TTerminal::TTerminal() {
  initscr();
  Setup();
}

TTerminal::TTerminal(const char* type, std::FILE* out, std::FILE* in) {
  SCREEN* screen = newterm(type, out, in);
  // Unlike initscr, which exits the process when it fails, newterm returns null, so the caller can
  // get an exception.
  if (!screen) throw std::runtime_error(std::string("no terminal description for ") + type);
  set_term(screen);
  Setup();
}

// Whether the program's character locale (set by the program from the
// environment) is UTF-8.
bool Utf8Locale() {
  // A null locale argument queries the current setting without changing it.
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  std::string lower = name ? name : "";
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

void TTerminal::Setup() {
  g_active = 1;
  utf8_ = Utf8Locale();
  // In raw mode Ctrl-C and similar keys arrive as input instead of raising signals; nonl keeps
  // Enter's carriage return distinct from a line feed.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // The library holds back a lone Escape for this long; ReadAfterEscape then does its own waiting
  // for Alt combinations.
  set_escdelay(25);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED, nullptr);
  // Zero turns off the library's click detection, so a press is reported at once and clicks_ does
  // the counting.
  mouseinterval(0);
  if (has_colors() && start_color() == OK && COLORS >= 8) kind_ = TPaletteKind::kColor;
}

TTerminal::~TTerminal() {
  RestoreTerminal();
}

TPoint TTerminal::Size() const {
  return {COLS, LINES};
}

unsigned long TTerminal::AttrOf(uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  if (kind_ != TPaletteKind::kColor) {
    // Without colours, any non-zero background becomes reverse video and the bright bit becomes
    // bold: 0x70 is reversed, 0x0F is bold.
    unsigned long a = (attr >> 4) != 0 ? A_REVERSE : A_NORMAL;
    return (fg & 0x08) ? (a | A_BOLD) : a;
  }
  const bool bright16 = COLORS >= 16;
  short& pair = pair_of_attr_[attr];
  // Pairs are created on first use and remembered per attribute byte, with 0 meaning none yet.
  // Once the terminal's pairs run out, further attributes stay at 0 and show in the default
  // colours.
  if (pair == 0 && next_pair_ < COLOR_PAIRS) {
    const short f = static_cast<short>(kCursesColor[fg & 7] + ((bright16 && (fg & 8)) ? 8 : 0));
    init_pair(next_pair_, f, kCursesColor[bg]);
    pair = next_pair_++;
  }
  unsigned long a = COLOR_PAIR(pair);
  // With fewer than 16 colours, bold stands in for brightness: 0x1F is colour 15 on blue with 16
  // colours, else bold white on blue.
  if ((fg & 8) && !bright16) a |= A_BOLD;
  return a;
}

unsigned long TTerminal::CharOf(uint16_t ch) const {
  switch (ch) {
    // The ACS set used here has no double lines, so they share the single-line shapes.
    case gHLine:
    case gDoubleHLine:
      return ACS_HLINE;
    case gVLine:
    case gDoubleVLine:
      return ACS_VLINE;
    case gTopLeft:
    case gDoubleTopLeft:
      return ACS_ULCORNER;
    case gTopRight:
    case gDoubleTopRight:
      return ACS_URCORNER;
    case gBottomLeft:
    case gDoubleBottomLeft:
      return ACS_LLCORNER;
    case gBottomRight:
    case gDoubleBottomRight:
      return ACS_LRCORNER;
    case gLeftTee:
      return ACS_LTEE;
    case gRightTee:
      return ACS_RTEE;
    case gShade:
      return ACS_CKBOARD;
    case gBlock:
      return ACS_BLOCK;
    case gUpperHalf:
    case gLowerHalf:
      return ' ';
    case gArrowUp:
      return ACS_UARROW;
    case gArrowDown:
      return ACS_DARROW;
    case gArrowLeft:
      return ACS_LARROW;
    case gArrowRight:
      return ACS_RARROW;
    case gBullet:
      return ACS_BULLET;
    default:
      return (ch >= 0x20 && ch < 0x7F) ? ch : '?';
  }
}

void TTerminal::PutCell(int x, int y, const TCell& cell) {
  const unsigned long attr = AttrOf(cell.attr);
  const char32_t wide = utf8_ ? GlyphUnicode(cell.ch) : 0;
  if (wide == 0) {
    // This path serves locales other than UTF-8 and cells for which GlyphUnicode gives 0.
    mvaddch(y, x, static_cast<chtype>(CharOf(cell.ch) | attr));
    return;
  }
  const wchar_t text[2] = {static_cast<wchar_t>(wide), L'\0'};
  cchar_t c;
  // setcchar takes the attributes and the colour pair as separate arguments, so the combined value
  // from AttrOf is split again.
  setcchar(&c, text, static_cast<attr_t>(attr & ~A_COLOR),
           static_cast<short>(PAIR_NUMBER(static_cast<int>(attr))), nullptr);
  mvadd_wch(y, x, &c);
}

void TTerminal::Show(const TCellBuffer& screen) {
  // The buffer and the terminal may differ in size around a resize; the smaller of the two limits
  // what is drawn.
  const int h = std::min(screen.Height(), LINES);
  const int w = std::min(screen.Width(), COLS);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) PutCell(x, y, screen.At(x, y));
  }
  // The cursor is placed after the cells because writing them moves it.
  if (screen.cursor_visible) {
    curs_set(1);
    move(screen.cursor.y, screen.cursor.x);
  } else {
    curs_set(0);
  }
  refresh();
}

bool TTerminal::ReadMouse(TEvent& event) {
  MEVENT m;
  if (getmouse(&m) != OK) return false;
  const TPoint where{m.x, m.y};
  const bool press = m.bstate & BUTTON1_PRESSED;
  const bool release = m.bstate & BUTTON1_RELEASED;
  // Press and release arriving together come as one event, a click.
  const bool click = (m.bstate & BUTTON1_CLICKED) || (release && !button_down_);
  if (press || click) {
    const long long interval = 55LL * TApplication::double_delay;
    event = TEvent::Mouse(evMouseDown, where, clicks_.Press(where, NowMs(), interval));
    button_down_ = !click;
    // Next returns one event per call, so the release half of a click waits in the queue and
    // handlers still see a down followed by an up.
    if (click) queued_.push_back(TEvent::Mouse(evMouseUp, where));
    return true;
  }
  if (release) {
    button_down_ = false;
    event = TEvent::Mouse(evMouseUp, where);
    return true;
  }
  return false;
}

uint16_t TTerminal::ReadAfterEscape() {
  // The terminal library has already matched the sequences that the
  // terminal type describes; the rest arrive here byte by byte.
  return ReadEscapeSequence([](bool first) {
    timeout(first ? kAltWaitMs : kSequenceWaitMs);
    const int next = getch();
    // Blocking reads must be restored here, otherwise the loop in Next would take each timeout for
    // a failed read.
    timeout(-1);
    return next == ERR ? kNoInput : next;
  });
}

void TTerminal::Next(TEvent& event) {
  // Queued events go out before new input is read, which keeps a click's release directly behind
  // its press.
  if (!queued_.empty()) {
    event = queued_.front();
    queued_.pop_front();
    return;
  }
  // A blocking read fails only when interrupted or when the input is gone;
  // a long run of failures means the input is gone, and no key will come.
  constexpr int kFailedReadsOfAClosedInput = 1000;
  int failed_reads = 0;
  for (;;) {
    const int ch = getch();
    if (ch == ERR) {
      if (++failed_reads == kFailedReadsOfAClosedInput) {
        throw std::runtime_error("the terminal's input has closed");
      }
      continue;
    }
    // Any successful read resets the count, so occasional interruptions never add up to the limit.
    failed_reads = 0;
    if (ch == KEY_RESIZE) {
      event = TEvent{};
      event.what = evBroadcast;
      event.message.command = cmScreenChanged;
      event.mouse.where = Size();
      return;
    }
    if (ch == KEY_MOUSE) {
      // Mouse reports that yield no event, such as other buttons, send the loop back to waiting.
      if (ReadMouse(event)) return;
      continue;
    }
    const uint16_t key = ch == 27 ? ReadAfterEscape() : TranslateCursesKey(ch);
    if (key == kbNoKey) continue;
    event = TEvent::Key(key);
    return;
  }
}

}  // namespace nork
