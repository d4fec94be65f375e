// Exported services of the command layer's own windows, for a host that
// gives the core windows of its own (or hands it one of its windows).
#pragma once

#include <cstdint>

#include "platform/base/winmsg.h"

struct zdoc_tag;
struct zwnddata_tag;

// Opens the text window (and the graphics window without the window front
// end) in the process's window host; the text window's id.
qb::windowid iKorvidCmdWindowCreate(const char* title);
void iKorvidCmdWindowFinish();
// Makes a host window the screen driver's output; the current document.
zdoc_tag* iKorvidGraphicsWindowInit(zwnddata_tag* window);
// The graphics window procedure, to which a host routes its view messages.
intptr_t iKorvidGraphicsWndProc(qb::windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// The 8-bit character of an accent followed by a letter, else the letter.
int iaddaccenttoisochar(int accent, int letter);
