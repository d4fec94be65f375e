// Step-and-repeat copies of the selected one-ups of a layout's ":L1": the
// step, its frame and the selection's extent in it, and how many copies a
// drag to a point asks for.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zselitemref;

struct zcopytimes {
  int16_t items[300];    // item numbers of the selected one-ups of ":L1"
  int count;             // selected one-ups
  float dx, dy;          // the step
  zcoord_tag direction;  // unit direction of the step ((1, 0) for a step below 0.005)
  zcoord_tag normal;
  zsize_tag extent;      // the selection along the direction (x) and the normal (y)
};

// Lists the one-ups of ":L1" of the current document that the selection
// names (other items of the layer are not copied by LCOPY and so take no
// part) and measures their cutting lines along the step.
void icalccopytimes_impl(const zselitemref* oneups, float dx, float dy, zcopytimes* rec);
// The copies a drag to the point gives: 0 without a step or a selection.
int indragcopytimes_impl(const zcopytimes* rec, const float* point);
// The items of n copies of the selected one-ups, copy k moved by k steps,
// for drawing the drag (the caller frees them); none when n is 0 or less or
// the current document has no ":L1".
zitem* idragcopytimes_impl(const zcopytimes* rec, int n);
void freecopytimes(zcopytimes* rec);
