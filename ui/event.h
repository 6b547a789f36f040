// Events, key codes and the layer's standard commands.
#pragma once

#include <cstdint>

#include "ui/geometry.h"

namespace nork {

// Event kinds (TEvent::what).
enum : uint16_t {
  evNothing = 0x0000,
  evMouseDown = 0x0001,
  evMouseUp = 0x0002,
  evKeyDown = 0x0010,
  evCommand = 0x0100,
  evBroadcast = 0x0200,
  evMouse = evMouseDown | evMouseUp,
  evKeyboard = evKeyDown,
  evMessage = evCommand | evBroadcast,
  // Routed to the focused chain; mouse events are routed by position;
  // everything else goes to every view.
  evFocused = evKeyboard | evCommand,
  evPositional = evMouse,
};

// Key codes: characters 0x20..0xFF are themselves; the rest are named here.
// Alt + letter is kbAltBase + the upper-case letter.
enum : uint16_t {
  kbNoKey = 0,
  kbBack = 0x08,
  kbTab = 0x09,
  kbEnter = 0x0D,
  kbEsc = 0x1B,
  kbSpecial = 0x100,
  kbShiftTab,
  kbUp,
  kbDown,
  kbLeft,
  kbRight,
  kbHome,
  kbEnd,
  kbPgUp,
  kbPgDn,
  kbIns,
  kbDel,
  kbF1,
  kbF2,
  kbF3,
  kbF4,
  kbF5,
  kbF6,
  kbF7,
  kbF8,
  kbF9,
  kbF10,
  kbShiftF2,
  kbF11,
  kbF12,
  kbAltBase = 0x200,
};

constexpr uint16_t kbAlt(char letter) {
  return static_cast<uint16_t>(kbAltBase +
                               ((letter >= 'a' && letter <= 'z') ? letter - 32 : letter));
}
// The upper-case letter of an Alt key, or 0.
constexpr char AltLetter(uint16_t key) {
  return (key > kbAltBase && key < kbAltBase + 0x80) ? static_cast<char>(key - kbAltBase) : 0;
}
constexpr bool IsPrintableKey(uint16_t key) {
  return key >= 0x20 && key <= 0xFF;
}

// Standard commands. Commands 0..255 can be disabled; higher ones cannot.
enum : uint16_t {
  cmValid = 0,
  cmQuit = 1,
  cmError = 2,
  cmMenu = 3,
  cmClose = 4,
  cmHelp = 9,
  cmOK = 10,
  cmCancel = 11,
  cmYes = 12,
  cmNo = 13,
  cmDefault = 14,
  // Broadcasts of the layer itself.
  cmReceivedFocus = 50,
  cmReleasedFocus = 51,
  cmCommandSetChanged = 52,
  cmScrollBarChanged = 53,
  cmListItemSelected = 54,
  cmScreenChanged = 55,
};

// Help contexts with a meaning of their own.
inline constexpr uint16_t hcNoContext = 0;
inline constexpr uint16_t hcDragging = 1;

class TView;

struct TMouseData {
  TPoint where;  // screen position
  bool double_click = false;
};

struct TMessageData {
  uint16_t command = 0;
  void* info = nullptr;
};

struct TEvent {
  uint16_t what = evNothing;
  TMouseData mouse;
  uint16_t key_code = kbNoKey;
  TMessageData message;

  static TEvent Key(uint16_t key) {
    TEvent e;
    e.what = evKeyDown;
    e.key_code = key;
    return e;
  }
  static TEvent Command(uint16_t command, void* info = nullptr) {
    TEvent e;
    e.what = evCommand;
    e.message = {command, info};
    return e;
  }
  static TEvent Mouse(uint16_t what, TPoint where, bool double_click = false) {
    TEvent e;
    e.what = what;
    e.mouse = {where, double_click};
    return e;
  }
};

}  // namespace nork
