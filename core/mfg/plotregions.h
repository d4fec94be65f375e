// Regions for output paths that fill or clip areas: plot item lists cut into
// pieces that are monotonic in y, closed loops clipped to a box, and the clip
// group the plot clipping consumes.
//
// A plot item list brackets its groups by a section item (which opens one)
// and an end record (which closes it); the items between are the group's.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;

// Up to six ascending parameters in 0 to 1.
struct zsplitparams {
  float t[6];
  int count;
};

// Each group becomes one or more regions monotonic in y; every curve takes
// rule type 14, and groups are split where their items stop joining.
void monotoneregions(zitem** list);
// Arcs and Beziers cut where y turns; the number of items cut.
int splitcurvesymono(zitem* list);
// The item becomes the first piece, the others follow it; the number added.
int splitarcymono(zitem* arc);
int splitbezierymono(zitem* bezier);
void addsplitparam(zsplitparams* params, float t);
// The common part of the box and the closed loops of *list (which it
// replaces; empty when nothing is common).
void clipitemstobox(const zsize_tag* box, zitem** list);
// A group (section item of class 1001) of a copy of the items, or of the box's
// rectangle, handed to the plot clipping, which consumes it (the plot
// context is a zplotclip, core/exchange/plotclip.h).
void makeclipgroup(void* plotcontext, bool useitems, const zitem* items, const zsize_tag* box, int* outcount,
                   zitem** groups);
