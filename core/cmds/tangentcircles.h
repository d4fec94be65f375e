// Constructions of the design commands that the tangent constructions and
// path following of the geometry kernel call: the circle through a point
// tangent to two circles, and the line segment along an item named by the
// command.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

// A circle found by the iterative solver: its centre, radius and the two
// contact points.
struct zcirclecandidate {
  zcoord_tag centre;
  float radius;
  zcoord_tag contact1;
  zcoord_tag contact2;
};

// The circle through the point tangent to the circles about c1 and c2 of
// the signed radii (the sign selects outside or inside contact). A message
// code left behind means no candidate.
void circlepointtwocircles(zcoord_tag c1, zcoord_tag c2, float r1, float r2, zcoord_tag point,
                           zcirclecandidate* out);
// The same solved directly: non-zero and the arc from the contact with the
// first circle to the contact with the second.
int circlepointtwocirclesdirect(zcoord_tag c1, zcoord_tag c2, float r1, float r2, zcoord_tag point,
                                zgeomline* out);
// A new line item along the line, arc or construction line that the command
// names by value v and text slot s, from one point to the other (against the
// item's own sense when direction is set); "UILDAT" for another kind.
zitem* namedsegment(zcoord_tag from, zcoord_tag to, int v, int s, int direction);
