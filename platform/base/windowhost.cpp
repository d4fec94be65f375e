#include "platform/base/windowhost.h"

#include <cstdio>

namespace qb {

namespace {
WindowHost* ghost = nullptr;
InputEventSource* gsource = nullptr;
messageboxhook gboxhook = nullptr;
}  // namespace

int keycharacter(uint32_t key, bool shift) {
  if (key >= kKeyA && key <= kKeyZ) return static_cast<int>(shift ? key : key + 32);
  if (key >= kKey0 && key <= kKey0 + 9) {
    static const char kShifted[] = ")!@#$%^&*(";
    return shift ? kShifted[key - kKey0] : static_cast<int>(key);
  }
  struct pair {
    uint32_t key;
    char plain, shifted;
  };
  static const pair kKeys[] = {
      {kKeySpace, ' ', ' '},        {kKeyOemSemicolon, ';', ':'}, {kKeyOemPlus, '=', '+'},
      {kKeyOemComma, ',', '<'},     {kKeyOemMinus, '-', '_'},     {kKeyOemPeriod, '.', '>'},
      {kKeyOemSlash, '/', '?'},     {kKeyOemGrave, '`', '~'},     {kKeyOemOpen, '[', '{'},
      {kKeyOemBackslash, '\\', '|'}, {kKeyOemClose, ']', '}'},     {kKeyOemQuote, '\'', '"'},
      {kKeyMultiply, '*', '*'},     {kKeyAdd, '+', '+'},          {kKeySubtract, '-', '-'},
      {kKeyDecimal, '.', '.'},      {kKeyDivide, '/', '/'},       {kKeyTab, '\t', '\t'},
      {kKeyReturn, '\r', '\r'},     {kKeyBack, '\b', '\b'},       {kKeyEscape, 27, 27},
  };
  for (const pair& p : kKeys)
    if (p.key == key) return static_cast<unsigned char>(shift ? p.shifted : p.plain);
  if (key >= kKeyNumpad0 && key <= kKeyNumpad0 + 9) return static_cast<int>('0' + (key - kKeyNumpad0));
  return 0;
}

void setwindowhost(WindowHost* host) { ghost = host; }
WindowHost* windowhost() { return ghost; }

void setinputsource(InputEventSource* source) { gsource = source; }

InputEventSource* inputsource() {
  if (gsource != nullptr) return gsource;
  return ghost != nullptr ? &ghost->events() : nullptr;
}

void setmessageboxhook(messageboxhook hook) { gboxhook = hook; }
messageboxhook messageboxhookof() { return gboxhook; }

void showmessagebox(const std::string& text, const std::string& caption, messageicon icon) {
  if (gboxhook != nullptr) {
    gboxhook(text, caption, icon);
    return;
  }
  if (ghost != nullptr) {
    ghost->messagebox(text, caption, icon);
    return;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace qb
