// Input units from the input devices: keystrokes translated into editing
// codes, pointer picks expanded into command text.
//
// The line editor reads its input in units from one of three devices: the
// keyboard (0) and two pointer devices (1, the graphics window; 2, a second
// pointer such as a digitizer). Raw events come from the input loop of the
// command windows; key sequences go through the device's translation table;
// pick codes become coordinates, item references, numbers and section paths.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

constexpr int kPickTextMax = 4095;
constexpr int kPickRefSize = 4096;

// Reads one input unit of at most maximum characters (the text buffer holds
// 4,096) from device with the key-translation mode; *length its length.
void readinput(int device, int mode, int maximum, char* text, int16_t* length, void* pick);
// One raw event: a key character, or a pick with its point in world units.
void readinputevent(int device, int mode, char* text, int16_t* length, bool* ispick, zcoord_tag* point);
// Waits for a pointer or key event of the command windows. pickmode 0 plain,
// 2 a pick. Outputs: the point (plot units in the graphics window), the key,
// the button event, and the text cell (column 100, row 0 in the graphics
// window).
void readpointerevent(int inputmode, int pickmode, zcoord_tag* point, int* key, int* button, int* column,
                      int* row);
// Applies the translation table of device and mode to the input so far:
// *matched when the unit is complete (replaced or taken as it is).
void translatekeys(int device, int mode, char* text, int16_t* length, bool* matched, bool* failed);
// Replaces the pick codes of a unit by their text (at most 4,095 bytes).
void expandpickcodes(int device, bool ispick, zcoord_tag point, char* text, int16_t* length, bool* failed,
                     void* pick);
// The item search mode the keywords of the current command allow.
int pickmode();
// One point pick for the commands: "UIPNOC" without a loaded document,
// "ZZEXIT" when the pick is a tab.
void pickpoint(void* pick, zcoord_tag* point);
// Reads the answer of GET or PROmpt from the user into the answer buffer.
void readanswerline(void* pick);
const char* answertext(int16_t* length);
// A text taken as the answer (a command typed at a menu's prompt); at most
// 4,095 characters are kept.
void setanswertext(const char* text, int length);
// Waits for a key typed in the command windows (events of the graphics
// window are handed to its refresh meanwhile).
void waitkey(char* key);
// "x,y" of a world point in document units with the document's decimals,
// a blank before a negative x; the length written (at most size - 1).
int formatpickpoint(const zcoord_tag& world, char* out, int size);

// ---- the item under a pick
// The item nearest a world point within the tolerance, searched in the
// current view's working section with search mode `mode`; match 0, 1 or 2
// asks for the kinds of match of codes 5, 12 and 19. False (no code) when
// nothing lies there; "UIPNOC" without a current view and document.
struct zpickeditem {
  char reference[kPickRefSize];   // the item's reference text
  int32_t itemnum;                // in hundredths
  char path[kPickRefSize];        // the section path
  char start[kPickRefSize];       // the reference texts of its two ends
  char end[kPickRefSize];
};
bool pickitematpoint(const zcoord_tag& point, int mode, float tolerance, int match, zpickeditem* out);
// Refits or repaints the plot window after an event of the graphics window.
void refreshplotwindow(int mode);
