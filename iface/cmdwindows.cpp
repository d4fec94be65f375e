/*
 * Forwards window creation, closing, messages and accent composition to the command layer.
 */
#include "iface/cmdwindows.h"

#include "korvid/cmdwindows.h"

qb::windowid iKorvidCmdWindowCreate(const char* title) {
  const qb::windowid window = iKorvidCmdWindowCreate_impl(title);
  // Painted at once, so the text window shows its content before the host handles further
  // messages.
  korvidcmdwindowpaint();
  return window;
}

void iKorvidCmdWindowFinish() { iKorvidCmdWindowFinish_impl(); }

zdoc_tag* iKorvidGraphicsWindowInit(zwnddata_tag* window) { return iKorvidGraphicsWindowInit_impl(window); }

intptr_t iKorvidGraphicsWndProc(qb::windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return iKorvidGraphicsWndProc_impl(window, message, wparam, lparam);
}

int iaddaccenttoisochar(int accent, int letter) { return iaddaccenttoisochar_impl(accent, letter); }
