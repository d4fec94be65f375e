// Exploding annotations for screens, plotters and export writers: text
// items into text runs, arrow items into lines and heads, dimensions into
// their lines, arrowheads, marks and text runs. The exploded list is new
// memory owned by the caller; the item handed in stays the caller's.
//
// Modes: 0 everything exploded into lines; 1 grouped (the item's stroke
// width for arrowheads, filled heads of types 8 and above); 2 arrow items
// kept and dimension lines drawn as arrow items.
//
// A drawing pass over a document's items keeps scratch in the document
// (extension lines drawn, chain values, shared ends); freedimlines ends it.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zoutstage;

// A node of the chain values of a pass: the rounded value a distance
// dimension contributes, its span along its axis and its text position in
// design coordinates.
struct zchainvalue {
  zitemtree* node;
  float value;
  float low, high;
  float x, y;
  zchainvalue* next;
};

// An extension line already drawn in the pass.
struct zextsegment {
  float x, y;     // start
  float dx, dy;   // vector to its end
};
constexpr int kExtensionRing = 20;

struct zdimpass {
  zextsegment ring[kExtensionRing];
  int16_t ringcount = 0;
  int16_t ringnext = 0;     // the oldest segment once the ring is full
  zchainvalue* chains = nullptr;
  uint8_t sharedends = 0;   // the end marks of the pass are computed
};

// The document's pass scratch, made on first use (none without a document).
zdimpass* dimpassof(zdoc_tag* doc);
// Ends the pass: extension lines and chain values are released.
void freedimlines(zdoc_tag* doc);

// One item exploded: arrows kept as arrow items (mode 2) or not (mode 0).
void igetplottextitem(zdoc_tag* doc, zview_tag* view, bool arrows, const zitem* item, zitem** out);
// Mode 1: the item's stroke width for arrowheads; with a group mode the
// result is wrapped by groupplotitems (texts too in group mode 2).
void plotitemgrouped(zdoc_tag* doc, zview_tag* view, const zitem* item, int groupmode, int sectioncode,
                     zitem** out);
// A copy of the item exploded in mode 0 and appended to the list.
void appenditemplot(zdoc_tag* doc, zview_tag* view, zitem** target, const zitem* item);
// The item exploded in mode 0 with the document and view current; the pass
// is ended, and with reset the default pair is made current again.
void igetdragtextlines(zdoc_tag* doc, zview_tag* view, const zitem* item, zitem** out, bool reset);
// The exploded form of one item with the current document and view (mode 0).
void explodeitem(const zitem* item, zitem** out);
