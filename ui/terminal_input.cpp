#include "ui/terminal_input.h"

#include <array>
#include <string>
#include <vector>

#include "ui/event.h"

// Functions only: ncurses' macros would clash with the standard library.
#define NCURSES_NOMACROS
#include <curses.h>

namespace nork {

uint16_t TranslateCursesKey(int ch) {
  switch (ch) {
    case '\r':
    case '\n':
    case KEY_ENTER:
      return kbEnter;
    case '\t':
      return kbTab;
    case KEY_BTAB:
      return kbShiftTab;
    case 8:
    case 127:
    case KEY_BACKSPACE:
      return kbBack;
    case 27:
      return kbEsc;
    case KEY_UP:
      return kbUp;
    case KEY_DOWN:
      return kbDown;
    case KEY_LEFT:
      return kbLeft;
    case KEY_RIGHT:
      return kbRight;
    case KEY_HOME:
      return kbHome;
    case KEY_END:
      return kbEnd;
    case KEY_PPAGE:
      return kbPgUp;
    case KEY_NPAGE:
      return kbPgDn;
    case KEY_IC:
      return kbIns;
    case KEY_DC:
      return kbDel;
    case KEY_F(11):
      return kbF11;
    case KEY_F(12):
      return kbF12;
    case KEY_F(14):  // terminals report Shift-F2 as F14
      return kbShiftF2;
    default:
      break;
  }
  if (ch >= KEY_F(1) && ch <= KEY_F(10)) return static_cast<uint16_t>(kbF1 + (ch - KEY_F(1)));
  if (ch >= 0x20 && ch <= 0xFF && ch != 127) return static_cast<uint16_t>(ch);
  return kbNoKey;
}

uint16_t TranslateAltKey(int ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
    return kbAlt(static_cast<char>(ch));
  return kbNoKey;
}

namespace {

constexpr char kEsc = '\x1b';

bool IsFinalByte(char c) {
  // rxvt ends shifted keys with '$' instead of '~'.
  return (c >= 0x40 && c <= 0x7E) || c == '$';
}

// The key of a final letter shared by CSI and SS3 sequences: cursor keys,
// Home, End, F1 to F4 (xterm), rxvt's shifted and controlled arrows.
uint16_t KeyOfLetter(char final, int modifier) {
  switch (final) {
    case 'A':
    case 'a':
      return kbUp;
    case 'B':
    case 'b':
      return kbDown;
    case 'C':
    case 'c':
      return kbRight;
    case 'D':
    case 'd':
      return kbLeft;
    case 'H':
      return kbHome;
    case 'F':
      return kbEnd;
    case 'P':
      return kbF1;
    case 'Q':
      return modifier == 2 ? kbShiftF2 : kbF2;
    case 'R':
      return kbF3;
    case 'S':
      return kbF4;
    case 'Z':
      return kbShiftTab;
    default:
      return kbNoKey;
  }
}

// The key of "CSI number ~": VT220 editing keys and function keys, with
// rxvt's and the Linux console's Home (1, 7) and End (4, 8).
uint16_t KeyOfNumber(int number, int modifier) {
  switch (number) {
    case 1:
    case 7:
      return kbHome;
    case 2:
      return kbIns;
    case 3:
      return kbDel;
    case 4:
    case 8:
      return kbEnd;
    case 5:
      return kbPgUp;
    case 6:
      return kbPgDn;
    case 12:
      return modifier == 2 ? kbShiftF2 : kbF2;
    case 23:
      return kbF11;
    case 24:
      return kbF12;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return static_cast<uint16_t>(kbF1 + (number - 11));
  if (number >= 17 && number <= 21) return static_cast<uint16_t>(kbF6 + (number - 17));
  return kbNoKey;
}

// The numbers of "1;5" (an empty number counts as 1); false for anything but
// digits and ';' (private sequences such as mouse reports).
bool ReadNumbers(std::string_view text, std::vector<int>& numbers) {
  numbers.assign(1, 0);
  bool digits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
      digits = true;
      if (numbers.back() > 9999) return false;
    } else if (c == ';') {
      if (!digits) numbers.back() = 1;
      numbers.push_back(0);
      digits = false;
    } else {
      return false;
    }
  }
  if (!digits) numbers.back() = 1;
  return true;
}

uint16_t TranslateCsi(std::string_view body) {
  if (body.size() == 2 && body[0] == '[' && body[1] >= 'A' && body[1] <= 'E')
    return static_cast<uint16_t>(kbF1 + (body[1] - 'A'));  // the Linux console's F1 to F5
  const char final = body.back();
  std::vector<int> numbers;
  if (!ReadNumbers(body.substr(0, body.size() - 1), numbers)) return kbNoKey;
  const int modifier = numbers.size() > 1 ? numbers[1] : 1;
  if (final == '~' || final == '$' || final == '^' || final == '@')
    return KeyOfNumber(numbers[0], modifier);
  return KeyOfLetter(final, modifier);
}

// SS3: xterm's cursor and F1-F4 keys in application mode (with a modifier
// as in "O2Q"), and the keypad's keys.
uint16_t TranslateSs3(std::string_view body) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  const char final = body.back();
  std::vector<int> numbers;
  if (!ReadNumbers(body.substr(0, body.size() - 1), numbers)) return kbNoKey;
  if (final == 'M') return kbEnter;
  if (final == 'X') return '=';
  if (final >= 'j' && final <= 'y') return static_cast<unsigned char>(kKeypad[final - 'j']);
  return KeyOfLetter(final, numbers[0]);
}

}  // namespace

bool EscapeSequenceComplete(std::string_view seq) {
  if (seq.empty()) return false;
  if (seq[0] == kEsc) return EscapeSequenceComplete(seq.substr(1));  // Alt + a sequence
  if (seq[0] != '[' && seq[0] != 'O') return true;
  if (seq.size() < 2) return false;
  if (seq[0] == '[' && seq[1] == '[') return seq.size() >= 3;
  if (seq[0] == '[' && seq[1] == 'M') return seq.size() >= 5;  // a mouse report: 3 bytes follow
  return IsFinalByte(seq.back());
}

uint16_t TranslateEscapeSequence(std::string_view seq) {
  if (seq.empty()) return kbEsc;
  // Alt + a key that has a sequence of its own: the key.
  if (seq[0] == kEsc) return TranslateEscapeSequence(seq.substr(1));
  if (seq.size() == 1) return TranslateAltKey(static_cast<unsigned char>(seq[0]));
  if (!EscapeSequenceComplete(seq) || seq.size() > 16) return kbNoKey;
  if (seq[0] == '[' && seq[1] == 'M') return kbNoKey;  // a mouse report
  if (seq[0] == '[') return TranslateCsi(seq.substr(1));
  if (seq[0] == 'O') return TranslateSs3(seq.substr(1));
  return kbNoKey;
}

uint16_t ReadEscapeSequence(const std::function<int(bool first)>& next) {
  std::string seq;
  while (seq.size() < kLongestEscapeSequence) {
    const int byte = next(seq.empty());
    if (byte == kNoInput) break;
    if (byte > 0xFF) return TranslateCursesKey(byte);
    seq += static_cast<char>(byte);
    if (EscapeSequenceComplete(seq)) break;
  }
  return TranslateEscapeSequence(seq);
}

bool TClickTracker::Press(TPoint where, long long time_ms, long long interval_ms) {
  const bool is_double = have_last_ && !last_was_double_ && where == last_where_ &&
                         time_ms - last_time_ <= interval_ms && time_ms >= last_time_;
  have_last_ = true;
  last_was_double_ = is_double;
  last_where_ = where;
  last_time_ = time_ms;
  return is_double;
}

}  // namespace nork
