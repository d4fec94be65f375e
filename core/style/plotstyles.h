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
