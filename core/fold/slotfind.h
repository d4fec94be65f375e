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
// The slot holes of the face written into table (at most capacity), then
// the notches of its outline; the number written. A face whose outline has
// fewer than 8 items has none. A hole every item of which lies along the
// outline of another face of the design is of kind 5 (a slot the other
// face's edge passes through), any other of kind 4.
int findtabslotsonface(zfolddesign* design, zfoldface* face, int capacity, ztabslot* table);
// The square notches of the outline appended to the table from *count on
// while there is room: a straight edge longer than 0.995 turning into the
// face by more than 45 degrees onto cuts that come back
// onto its line at least 1.995 on and run on along it for 0.995 or more,
// the cuts reaching at least 0.995 into the face (the board's wall
// allowance deducted when the edge is a crease). Kind 0; the opening's
// length and middle, the depth, the direction along the opening from its
// end back to its start. A notch at the place of one written is skipped.
void findoutlineslots(zfolddesign* design, zfoldface* face, const zitem* outline, int capacity, int* count,
                      ztabslot* table);
// The notches the square, angled and parallel-walled searches cannot read,
// found by their shape, appended from *count on while there is room: a
// straight edge longer than 0.995 that the outline leaves into the face and
// comes back onto (within a tenth of the opening) at least 1.995 on, along a
// straight edge longer than 0.995 going on within 30 degrees of it, with
// nothing between outside the edge's line and the way round no longer than
// 0.4 of the outline; the part between must measure as a notch at least
// 0.995 deep. Whatever the walls' angles, rule types or arcs. Kind 0, as a
// square notch is written. findoutlineslots falls back on it when it finds
// no notch.
void findnotchesbyshape(zfolddesign* design, zfoldface* face, const zitem* outline, int capacity, int* count,
                        ztabslot* table);
// Where a smaller notch sits in the mouth of a larger one facing the same
// way, the larger one's depth ends at the smaller one's opening.
void trimslotdepths(ztabslot* table, int count);
