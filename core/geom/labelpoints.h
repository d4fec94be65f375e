// Where a label sits inside a strip-shaped piece.
#pragma once

#include "core/geom/geomtypes.h"

struct zitemtree;

// A point inside the piece, a strip of the width, for a label, and the
// angle (radians) the label runs at along the strip; false when none.
bool labelpointinstrip(zitemtree* piece, zcoord_tag* point, float width, float* angle);
