// Plotting styles: named pen maps whose entries give the items that pass an
// item filter a pen, class, colour, line width and tool. Views draw with
// one; the STYle verb defines, lists and deletes them.
#pragma once

#include <cstdint>

#include "core/model/selfilter.h"

constexpr int kStyleNameSize = 260;   // 259 characters and a terminator
constexpr int kStyleCacheSlots = 6;
constexpr int16_t kNoTool = -1;

// One entry of a style: items passing the filter are drawn with its pen.
struct zstyleentry {
  int16_t code;          // class * 100 + pen (pen 0..99); classes above 100 name special styles
  int32_t colour;
  zseldata filter;       // owned: its blocks go back to the pool with the entry
  int16_t subtype;
  float width;           // line width in millimetres, 0 none
  int16_t tool;          // kNoTool when none
  zstyleentry* next;
};

struct zplotstyle {
  char name[kStyleNameSize];
  int16_t identifier;
  int16_t value2;
  uint8_t flag;
  // The last answers of the entry lookup, emptied whenever entries change.
  zstyleentry* cache[kStyleCacheSlots];
  int32_t cachekeys[kStyleCacheSlots];
  int16_t cachepos;
  int16_t rule;          // rule number (STYle RULE), 0 in a new style
  zstyleentry* entries;
  zplotstyle* next;      // next style of the work's list, or of the pool
};

// A cleared style from the pool.
void newstyle(zplotstyle** style);
// Forgets the remembered lookups of a style (its entries may have changed).
void refreshstyle(zplotstyle* style);
// Returns a style and its entries (their filter blocks too) to the pools and
// clears the slot.
void freestyle(zplotstyle** style);
// A cleared entry (tool none) from the pool.
zstyleentry* newstyleentry();
// Frees the work's style list and both pools (core shutdown).
void freeplotstyles();

// --- Pen maps of the drawing path. A plot style (zplotstyle) is a pen map:
// its entries are tried in order and the first whose filter an item passes
// gives the item its pen value, colour and subtype. The pen value is
// 100 × class + pen.
struct zdoc_tag;
struct zitem;
struct zview_tag;

// The pen value, colour and subtype of an item under a pen map (pen value
// 1, colour 0 and subtype 0 when no entry matches; 1, 0, 1 for images and
// file windows). The last six answers of simple filters are kept.
void findplotstyle(const zitem* item, zdoc_tag* doc, zplotstyle* style, int16_t* pen, int32_t* colour,
                   int16_t* subtype);
inline void clearplotstylecache(zplotstyle* style) { refreshstyle(style); }
// a, b, c of a pen value; the pen number is a / 10.
void decodepen(int value, int* a, int* b, int* c);
// The screen colour of the pen the view's pen map gives a line of the code
// (codes 100..108 count as 3 unless subtypeflag is set); 0 without a map.
int32_t igetplotstylecolor_impl(zview_tag* view, int code, bool subtypeflag = false);
// The screen colour the view's pen map gives text; its pen becomes the
// screen driver's pen.
int32_t igettextcolor_impl(zview_tag* view);
// Appends an entry: with a selection text the filter it parses, without one
// the code alone. False (the message in the style's place) when the text
// does not parse.
void iaddpensel_impl(zplotstyle* style, const char* selection, int code, int pen, int klass, int32_t colour,
                     int subtype);
// A new pen map with one entry for the special rules 41..79 (pen value
// 10101, subtype 1).
void inewplotstyle_impl(const char* name, zplotstyle** out);
// Makes a name unique among the user pen maps (text of kStyleNameSize).
void inewplotstylename_impl(char* name);
// Puts a pen map into the user list in place of one of the same name (that
// one is returned) or at its head.
zplotstyle* imergeuserplotstyle_impl(zplotstyle* style);
void ideleteuserplotstyle_impl(zplotstyle** style);
// Points the current view away from a pen map about to go.
void icheckplotstyledocdelete_impl(zdoc_tag* doc, zview_tag* view, zplotstyle* style, zplotstyle* replacement);
// Returns the pen map record alone to its pool; with its entries.
void iclrpenmap_impl(zplotstyle** style);
void ideletepenmap_impl(zplotstyle** style);
// The user pen map of a name (case ignored) and its rule number; "UIDSTY"
// with the STYle keyword shown when there is none.
void findpenmap(const char* name, zplotstyle** style, int* identifier);
// The plotted width of a rule item.
float plotrulewidth(zdoc_tag* doc, const zitem* item);
// Lookups answered from the cache (benchmarks and tests).
int64_t plotstylecachehits();
