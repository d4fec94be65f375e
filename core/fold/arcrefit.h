// Rounded corners kept round through a stretch: an arc that met straight
// neighbours tangentially before the stretch is set again into the corner
// its stretched neighbours make, with the tangent length it had.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

// The chain before the stretch (reference) and after it (working), item
// for item; closed when the last item's end meets the first's start. Every
// arc of the reference tangent to both straight neighbours (their ends
// within 0.005 of its ends, directions within about 1.6 degrees) takes the
// working neighbours' corner: its ends lie the old tangent length back
// along each neighbour, shortened where a neighbour would keep less than
// (0.5 - 0.3 x setting) of its stretched length; its centre where the
// normals at the new ends meet; the neighbours end at the arc. An arc
// tangent on one side only takes the corner of that neighbour with its own
// stretched other end (keeping its start where only the side after it is
// tangent), unless that would cut a neighbour below half of its length;
// an arc tangent to neither side, or whose corner has no intersection, is
// left as the stretch put it. Returns how many arcs were set again.
int refitbendarcs(const std::vector<zgeomline>& reference, std::vector<zgeomline>& working, float setting = 0.0f);
