// Anchor expressions: a point written as an expression that follows the
// geometry near it (an end, start or midpoint of a line, arc or Bezier plus
// an offset), for the command lines that tools and functions build.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zseldata;

// Room for an anchor expression and its terminating NUL.
constexpr int kAnchorTextSize = 512;

// Writes the anchor expression of the point (millimetres) into out
// (kAnchorTextSize bytes), anchored to the lines, arcs and Beziers of the
// current document's working section: 1 when it was anchored to items, 0
// when it holds the plain coordinates. mode 1 searches lines, arcs and
// sections, mode 2 also arrows, dimensions, construction items and the other
// kinds; filter (or none) limits the item numbers; box (or none) is the box
// of what is being placed; boardsize writes lengths relative to the board
// size. The message code is left as the searches leave it.
int anchorexpression(const zseldata* filter, int mode, const zsize_tag* box, zcoord_tag point, char* out,
                     int boardsize);
