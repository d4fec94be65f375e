// The command layer's settings beside the work record: the size of the
// terminal, what picks need (menu cells, the pending pick, the aperture and
// the key translation tables), the tuning values of TUNe and the last
// picked point.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

constexpr int kKeyDevices = 4;         // devices 0 (keyboard) to 3
constexpr int kKeyModes = 2;           // translation modes 0 and 1
constexpr int kKeyEntryChars = 60;     // rule characters of one table entry

// One entry of a key translation table: rules packed one after another, each
// the pattern length + 32, the pattern, the replacement length + 32 and the
// replacement. A blank where a rule would begin ends the entry, and so does
// a rule that would run past the entry's characters.
struct zkeyentry {
  zkeyentry* next;
  char rules[kKeyEntryChars];
};

// A pick that landed on a menu cell, replayed as the next pointer input.
struct zpendingpick {
  int16_t key;           // 0: none
  zcoord_tag point;
  int16_t column;
  int16_t row;
  int16_t button;
};

struct zcmdoptions {
  int16_t columns;       // terminal columns (80), text-window columns when it exists
  int16_t lines;         // terminal rows (24)
  uint8_t menupick;      // a pick on a menu cell ends the input (set at start-up)
  int16_t menucells;     // text-window columns that belong to menus
  int16_t screenmenus;   // screen menus shown
  zpendingpick pending;
  float cursortolerance; // pick aperture in world units (2.0)
  int16_t aperturepixels;
  int32_t tuningword;
  zkeyentry* keytables[kKeyDevices][kKeyModes];
  char commandentry[10]; // name of the menus' command entry, blank-padded
  uint8_t pickstore;     // picked points are kept as the last picked point
  uint8_t haslastpick;
  zcoord_tag lastpick;   // in document units
  // An answer kept for a later PROmpt (KEEp): its kind and the text-window
  // row it stands on.
  uint8_t answerpending;
  int16_t answerkind;
  int16_t answerrow;
  uint8_t promptmode;    // a PROmpt has positioned the console on its row
  uint8_t menuplot;      // MPLOt may plot into the shown menu
  uint8_t menuplotted;   // the shown menu holds a plot
  uint8_t plotpick;      // the shown menu's clicks went to its plot last
};

extern zcmdoptions gcmdoptions;

// Start values (frees the key tables first).
void resetcmdoptions();
// Replaces the translation table of a device and mode by one made of the
// packed rules (each rule whole in one entry of 60 characters); an empty
// text removes it. False for a device or mode out of range.
bool setkeytable(int device, int mode, const char* rules, int length);
// Appends one entry of rule characters as given (blank-filled to 60).
bool addkeyentry(int device, int mode, const char* raw, int length);
void freekeytables();
