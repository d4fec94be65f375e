// The command-line editor and the prompt.
//
// A line is edited in place: text positions 1..maximum live at text[0..],
// a word-end flag per position lets the cursor keys jump over a run inserted
// in one piece (a pick's coordinates). Input units come from the input
// devices; the echo goes to the console line.
#pragma once

#include <cstdint>

constexpr int kEditLineMax = 4095;  // command-line editing from this maximum on

// The input template: a line typed with "==" is shown at every later prompt.
// A length of 3 or more means a template is active.
struct zinputtemplate {
  char text[kEditLineMax + 1];
  int16_t length;
  int16_t cursor;        // 1-based position of the template cursor
};
extern zinputtemplate ginputtemplate;
// The prompt text that buildprompt composes.
struct zprompttext {
  char text[600];
  int16_t length;
};
extern zprompttext gprompt;

// Where editline takes its input units from: (device, mode, maximum, out
// text, out length, pick argument). The default is the input devices'
// readinput; tests and the console program may replace it (null restores).
using zinputreader = void (*)(int device, int mode, int maximum, char* text, int16_t* length,
                              void* pick);
zinputreader seteditinput(zinputreader reader);

// Reads one command line from the current level's input device; repeats
// while the input raises a message code (and no stop is pending).
void readcommandline(char* text, int16_t* length, uint8_t* wordend, void* pick);
// The editor proper. maximum >= 4,095: command-line editing, returns the
// length; smaller: field editing, returns the cursor position. first is the
// first editable position (1-based); *cursor the editing cursor (1-based).
int editline(int device, int mode, int first, int maximum, char* text, int16_t* length,
             uint8_t* wordend, int16_t* cursor, uint8_t* insert, void* pick);
// A keystroke in a text-window menu begins a field: the line's length becomes
// position, the character is placed after it and field editing runs.
int insertandedit(char character, int position, int maximum, char* text, int16_t* length);
// Writes the prompt (or the input template) before a line is read.
void showprompt();
// Composes gprompt: section path, item number or "-", "> ".
void buildprompt();
// Appends the working section's path part of the prompt for env.
struct zenviron;
void promptpath(const zenviron* env);
// Clears the template (start-up and tests).
void resetinputtemplate();
