// Rays from a point against a line or arc.
#pragma once

#include "core/geom/geomtypes.h"

// The point where the ray from the point at the angle (radians) meets the
// line or arc; the choice flag picks between two hits. "UILCON" when the
// ray misses.
void rayitemintersect(zcoord_tag point, float angle, const zgeomline* line, int choice, zcoord_tag* out);
