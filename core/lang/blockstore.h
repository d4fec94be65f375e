// File codes, I/O slots and the page cache of the paged block store.
//
// Only what the statement reader needs is here so far: the I/O slot record
// that holds the current line of a text command file, the entry that makes a
// file code current, and the start-up reset.
#pragma once

#include <cstdint>

#include "core/model/work.h"

struct zdevice;

constexpr int kFileCodes = 112;
constexpr int kIoSlots = 16;

// One I/O slot (1..16). A text command file keeps its channel and the line
// being taken apart here.
struct zioslot {
  uint8_t owner;         // file code using the slot, 0 free
  int32_t stamp;         // use counter at the last use
  zdevice* channel;      // the open text file
  uint8_t keep;          // block files: keep the file when closed
  int16_t stmtline;      // line on which the current statement began
  int16_t linecounter;   // lines read so far
  char text[kInputLineSize];
  int16_t textlen;
};

// Makes the file code current, opening its file in a slot when it has none.
// Sets "NOTIMP": file codes come with the block store.
void usefilecode(uint8_t filecode);
// The slot of the current file code (null when none is open).
zioslot* currentioslot();
// Start-up reset of the store and of the command text state it shares.
void resetstore();
