// The two bridge tables of a workspace design (keys 21 and 32): every
// distinct bridge record of the design's rule lines stored once, so that the
// line records refer to them by position. Table 2 holds the records that
// carry a width for every bridge.
#pragma once

#include <cstdint>
#include <vector>

struct zbridgedata;
struct zwsdirectory;
struct zwsstate;

// Status of readbridgetable.
constexpr int kBridgeTableAbsent = -1;   // key not in the TOC (older files)
constexpr int kBridgeTableEmpty = 0;
constexpr int kBridgeTableSound = 1;
constexpr int kBridgeTableFixedE = 10;   // a first list longer than 120 was dropped
constexpr int kBridgeTableFixedW = 12;   // a bad second-list width was replaced

// The reader's tables, in file order (shared records), for the design being
// read; emptied when each table is read again.
struct zwsbridgeread {
  std::vector<zbridgedata*> table1;
  std::vector<zbridgedata*> table2;
};
extern zwsbridgeread gwsbridgeread;
// Gives back the uses of the shared records the reader's tables hold and
// empties them (after the design's items are read).
void releasebridgeread();

// Writes the area of key 21 (table 1) or key 32 (table 2) from the write
// state's table. "UWSBRL" when a record would not fit in one block.
void writebridgetable(zwsstate* st, int table);

// Reads the area of key 21 or 32 of the design the state has open into the
// reader's table. Returns a status above; a damaged area that cannot be read
// (a record crossing a block or the area, an unknown kind, more records than
// the table holds) stops with a message code ("AWSBRD" / "AWSBRF") and
// returns 0.
int readbridgetable(zwsdirectory* dir, zwsstate* st, int table);

// The same over an explicit area of a file code (start == end: empty).
int readbridgearea(uint8_t filecode, int32_t start, int32_t end, int table);
