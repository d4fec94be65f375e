// The core's terminal record: what the command layer's prompts, display
// entries and menus leave behind for expressions to read (the answer to the
// last prompt, its termination key, the current display entry, the zoom of
// the screen, the last menu selection).
//
// One record for the process, zero-filled at start; the command layer writes
// it, expressions only read it.
#pragma once

#include <cstdint>

#include "core/lang/formrecords.h"  // the answer codes of a prompt

constexpr int kTerminalDisplays = 16;   // display entries 1..16
constexpr int kTerminalMenus = 32;      // menu entries 1..31
constexpr int kTerminalMenuName = 32;

struct zdisplayentry {
  int32_t initialised;
  uint8_t present;
  int16_t seed;
  int16_t kind;
  uint8_t menustates[kTerminalMenus];   // 0 = the menu is enabled
};

struct zmenuentry {
  char name[kTerminalMenuName];
  int16_t length;
};

struct zterminal {
  int16_t scroll;
  zdisplayentry displays[kTerminalDisplays + 1];  // 1-based
  int16_t curdisplay;          // 0 = none
  uint8_t displayflag;
  int16_t answercode;          // of the last prompt
  uint8_t termkey;             // key that ended the last prompt
  float zoomscale;
  uint8_t seedoption;
  uint8_t multiplot;
  int16_t menucount;
  zmenuentry menus[kTerminalMenus];  // 1-based
  int16_t selentry;            // last menu selection: entry (1-based, 0 none),
  int16_t selstart;            // 1-based start and length in the entry's name
  int16_t sellength;
  int16_t emulation;           // emulation mode of the command layer
  float screentextsize;        // text size of the screen driver
};

extern zterminal gterminal;

// The Ctrl state of the last input event of the command windows.
void getmousemode(int* mode);
// 1 when user input waits in the command windows' message queue, else 0.
void inputpending(int* pending);
// The text size of the screen driver.
void getscreentextsize(float* size);
