// Finding the slot holes of a face: elongated holes symmetric about an axis
// through their centre, with their length, width and direction.
#pragma once

#include "core/fold/tabslots.h"

struct zitem;

struct zslotshape {
  float centre[2];
  float direction[2];   // unit, along the axis
  float length;
  float endwidth;       // mean width at the two ends
  float width;
};

// True when the closed loop is slot-shaped (4 to 12 items, symmetric about
// an axis longer than 1.995).
bool slothole(const zitem* loop, zslotshape* out);
// The slot holes of the face written into table (at most capacity); the
// number written. A face whose outline has fewer than 8 items has none.
int findtabslotsonface(zfolddesign* design, zfoldface* face, int capacity, ztabslot* table);
