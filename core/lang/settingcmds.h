// Switches and device settings of the option and setting verbs (OPTion,
// INPut, MAP) that live beside the console rather than in a document or
// view.
#pragma once

#include <cstdint>

// One line of a device map file: 60 characters, blank-filled.
constexpr int kMapRecordChars = 60;
struct zmaprecord {
  zmaprecord* next;
  char text[kMapRecordChars];
};

// Button and key maps of the input devices: primary and secondary map of
// the keyboard, cursor, stylus and digitiser (slot device * 2 + secondary).
constexpr int kMapSlots = 8;

struct zconsoleswitches {
  uint8_t multiplot;
  uint8_t seedcursor;    // menus start with the cursor on their seed
  uint8_t menucursor;    // menus take the graphics cursor
  zmaprecord* maps[kMapSlots];
};
extern zconsoleswitches gconsoleswitches;
// Read by the plotting of a "COLORMAP" section.
extern uint8_t gcolourmap;

// Checks one map record: a chain of fields, each a length mark (its code
// minus 32 characters follow it) ended by a blank or the record's end.
// False when a mark lies below "!" or a field runs past the record.
bool validmaprecord(const char* text60);
// Reads a map file into the slot (0..7): on success the slot's old records
// go back to the pool; on failure ("UIFMAP" or the file's own code) the slot
// keeps its list and the records read are returned.
void loaddevicemap(const char* filename, int slot);
// Returns every slot's records to the pool and frees the pool.
void freedevicemaps();
// Records lying in the pool (tests).
int pooledmaprecords();
