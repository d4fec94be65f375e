// Item records of a workspace design: the writer that turns each item of the
// section tree into its records (item numbers and rule types only on change,
// bridged rule lines as pieces for older revisions), and the reader that keeps
// the attribute state and rebuilds items, sections and the item tree.
#pragma once

#include <cstdint>

struct zitem;
struct zsectionitem;
struct zlineitem;
struct zimageitem;
struct zdoc_tag;
struct zitemtree;
struct zwsstate;

constexpr int kWsMaxOpenSections = 50;
constexpr int kWsCalcTextSize = 4096;     // each text buffer keeps at most 4,095 characters

// What the item reader keeps between records: the attribute values set by the
// attribute records, the two text buffers and the stack of open sections.
// One reader runs at a time (the core has one read cursor).
struct zwsitemread {
  int32_t itemnum;            // number the next item takes
  int32_t previtemnum;        // number of the item read last (0 after a section edge)
  int16_t ruletype;           // 209 / 232
  int16_t diffbris;           // 208
  int16_t dimheadsize;        // 210
  int32_t filewinlayers;      // 211
  int16_t dimsuffix;          // 214
  int16_t dimround;           // 215
  uint8_t subtype;            // 216
  int16_t bridgeref;          // 217
  uint8_t reportfile;         // 220
  int16_t dimstyle[3];        // 225
  int16_t val227;
  int16_t classcode;          // 229 / 236
  int16_t bridgecount;        // 230 (automatic: -100) / 234 (none: -1)
  int16_t val231;
  int16_t val233;
  float pointvals[3];         // 237, 239, 238
  float val240;
  float bridgewidth;          // 241
  float textreals[2];         // 242
  float penx, peny;           // 243, and the end of the last line, arc or Bezier
  float bezierfirst[2];       // first point carried into the next 251
  // Raster image side records.
  uint8_t extbyte;            // 213
  float extreals[2];
  char extname[261];
  float ext3d[4];             // 212
  uint8_t have212, have213;
  // Text buffers of 221 and 222.
  char calctext[kWsCalcTextSize];
  int32_t calclen;
  char desctext[kWsCalcTextSize];
  int32_t desclen;
  // Open sections: the position at which each one's records end.
  int32_t secends[kWsMaxOpenSections + 1];
  int32_t depth;
  int32_t imagesread;         // images numbered 1, 2, ... in reading order
};

extern zwsitemread gwsitemread;

// The plain records between items (numbers, pen moves, rule and bridge
// attributes, lines and arcs) are read straight from the block instead of
// through the general record decoder. On by default; the tests turn it off
// to hold both readers to the same result.
extern bool gwsdirectrecords;

// Starts a fresh reader state (called when a design's item stream is opened).
void resetwsitemread();

// ---- writing
void writewsitem(zwsstate* st, zitem* item, zdoc_tag* doc);
void writerulechange(zwsstate* st, const zitem* item);
// The one-byte rule type written before a 209 record for a type of 256 or more.
int ruletypefallback(int type);
void writebridgedline(zdoc_tag* doc, zlineitem* line, zwsstate* st);
void writeexpandedline(zdoc_tag* doc, zlineitem* line, zwsstate* st);

// ---- reading
// One item (a section end gives kind 0); null with a message code set, or at
// the end of the stream.
void readwsitem(zitem** out, zwsstate* st);
bool readwsitemrecord(zitem** out, zwsstate* st);
void readwsattribute(zwsstate* st);
void readcalctext(int code, zwsstate* st);
// Appends the 223 continuation records that follow a record with length byte
// 255; returns the characters held afterwards (at most 4,095).
int readtextcont(zwsstate* st, char* buffer, int held);
void readwssectionhead(zsectionitem* section, zwsstate* st);
// Reads a whole item tree; *recompute is set when some extents were left empty.
zitemtree* readwsstdtree(zdoc_tag* doc, zwsstate* st, bool* recompute);
