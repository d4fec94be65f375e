// Hatching of closed outlines: hatch lines, cross lines, pattern tiles and
// fills, kept loose in the working section or as a hatch section (class
// 903) that remembers its outline "OL", settings "TEXT", hatch "IL" and
// fill "GFX" so that it can be rebuilt.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zseldata;

// The filter of loop boundaries: generic rule types 0..272 but 17, 23, 24,
// 31..34 and 215, in sections of classes 0..2, 7, 10, 14..16, 18 and 1000
// and above. Overwrites the record.
void loopboundaryfilter(zseldata* filter);
// The accepted entries of a flag table as range runs (" 0..16  18..22").
void formatrangeset(const bool* accepted, int count, char* out, int size);

// Pattern items laid per hatch direction at most, and the clipping batch.
constexpr unsigned kMaxPatternItems = 89700;
constexpr int kPatternClipBatch = 29900;

// The last end of the chain meets its first start within 0.005.
bool chainendsmeet(const zitem* chain);
// A point to label a boundary with: the centre of a lone closed item's
// extent, a point inside a closed chain, else halfway along the chain.
zcoord_tag chainlabelpoint(const zitem* chain);

// Every item below the node gets rule type 99, the pointage of the first
// item and subtype 0; lines lose their bridges.
void hidehatchoutline(zitemtree* outline);
// Writes the "TEXT" sub-section of the hatch section (emptied when it
// exists): carriers NAME, PFILE, HATANG and CRSANG at the boundary's label
// point. Angles in radians.
void puthatchtext(const zitem* boundary, zitemtree* hatch, const char* name, const char* patternfile, bool nohatch,
                  float angle, bool cross, float crossangle, float scale);
// Main and cross hatching of one hatch into the target section. Both trees
// are consumed (slots cleared).
struct zhatchargs {
  bool draw;
  bool cross;
  float scale;
  float spacing;
  float angle;          // radians
  float crossangle;     // radians
  float gap;
  const char* patternfile;
  bool patternmode;
  bool takecodes;
  int rulecode;
  int pointage;
  int subtype;
};
void hatchloops(const zhatchargs& args, zitemtree** loops, zitemtree* target, zitemtree** crossloops);
// Lays the pattern design over the loops (consumed), cut to them, as the
// sub-section "HATL" (or "CROSSL" with cross) of the target.
void patternhatch(zitemtree** loops, zitemtree* target, float scale, float gap, float angle, bool cross,
                  bool takecodes, int rulecode, int pointage, int subtype, const char* patternfile);
// The grid of pattern tiles: columns and rows capped so that at most
// kMaxPatternItems items are laid.
void patterngrid(unsigned items, unsigned* columns, unsigned* rows);

// The first leaf item of a section node (sub-sections not entered), and the
// last; none when there is none.
zitem* firstsectionitem(zitemtree* section);
zitem* lastsectionitem(zitemtree* section);
// A part of a hatch section by name (none for no node); the message code
// is left as it was.
zitemtree* findhatchpart(zitemtree* node, const char* name);
// Adds an empty sub-section (or the given node) under the name at the
// section's highest item number + 100.
zitemtree* addhatchsubsection(zitemtree* section, const char* name, zitemtree* node = nullptr, int number = 0);
