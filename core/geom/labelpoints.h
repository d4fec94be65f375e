// Where a label sits inside a strip-shaped piece.
#pragma once

#include "core/geom/geomtypes.h"

struct zitemtree;

// A point inside the piece, a strip of the width, for a label, and the
// angle (radians, upright) the label runs at along the strip; false when
// none, as for an outline that does not close.
bool labelpointinstrip(zitemtree* piece, zcoord_tag* point, float width, float* angle);
